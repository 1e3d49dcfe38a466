// What a diagram may ask of the page, decided before and after mermaid sees it. A note's diagram
// fetches nothing and runs nothing. mermaid lays a drawing out in a live document (it measures
// its text there), so whatever could load is taken out before: node images other than data:
// addresses leave the source, and every label is cleaned by mermaid's own sanitizer down to text
// formatting (no image, no embedded SVG, no style attribute) as the diagram is read. That layout
// document is a frame of its own whose content policy loads nothing from outside, should a label
// ever slip through. mermaid runs at its framed ("sandbox") level, strict in all else, with these
// choices locked against a diagram's own configuration, and the drawing enters the page only once
// it holds no script, no event attribute and no address outside itself.

/**
 * mermaid's own locked keys, the style keys a diagram's configuration could smuggle CSS through,
 * and the label sanitizer's settings.
 */
export const kDiagramSecureKeys = [
  "secure",
  "securityLevel",
  "startOnLoad",
  "maxTextSize",
  "suppressErrorRendering",
  "maxEdges",
  "themeCSS",
  "fontFamily",
  "altFontFamily",
  "dompurifyConfig",
] as const;

/** What a label keeps: text and its formatting; every attribute but a class goes. */
export const kDiagramLabelRules = {
  ALLOWED_TAGS: [
    "b",
    "strong",
    "i",
    "em",
    "u",
    "s",
    "strike",
    "del",
    "ins",
    "mark",
    "small",
    "sub",
    "sup",
    "code",
    "kbd",
    "br",
    "span",
    "p",
    "div",
  ],
  ALLOWED_ATTR: ["class"],
};

export const kDiagramTexts = { rendering: "Rendering diagram…" } as const;

export function diagramConfig(dark: boolean): {
  startOnLoad: boolean;
  theme: "dark" | "default";
  securityLevel: "sandbox";
  suppressErrorRendering: boolean;
  dompurifyConfig: { ALLOWED_TAGS: string[]; ALLOWED_ATTR: string[] };
  secure: string[];
} {
  return {
    startOnLoad: false,
    theme: dark ? "dark" : "default",
    securityLevel: "sandbox",
    // A failed render shows the source in our own error block, not mermaid's in the page body.
    suppressErrorRendering: true,
    dompurifyConfig: {
      ALLOWED_TAGS: [...kDiagramLabelRules.ALLOWED_TAGS],
      ALLOWED_ATTR: [...kDiagramLabelRules.ALLOWED_ATTR],
    },
    secure: [...kDiagramSecureKeys],
  };
}

/** The layout document's content policy: inline styles and inline images, nothing fetched. */
export const kLayoutPolicy =
  "default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:";

const kFrameAddress = /\bsrc="data:text\/html;charset=UTF-8;base64,([A-Za-z0-9+/=]+)"/;
const kFrameBody = /^\s*<body[^>]*>([\s\S]*)<\/body>\s*$/;

/**
 * The drawing inside the frame mermaid answers at its framed level (the drawing is the frame's
 * address, base64 of UTF-8), or null when the answer holds none.
 */
export function drawingFromFrame(markup: string): string | null {
  const encoded = kFrameAddress.exec(markup)?.[1];
  if (!encoded) return null;
  const bytes = Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0));
  const page = new TextDecoder().decode(bytes);
  return kFrameBody.exec(page)?.[1] ?? page;
}

const kNodeImage = /(\bimg\s*:\s*)("[^"]*"|'[^']*'|[^,}\s]+)\s*,?/g;

/** The source with every node image that is not a data: address removed. */
export function withoutOutsideImages(source: string): string {
  return source.replace(kNodeImage, (whole, _key: string, value: string) => {
    const address = value.replace(/^["']|["']$/g, "").trim();
    return /^data:/i.test(address) ? whole : "";
  });
}

/** An address inside the drawing itself (a marker or gradient), or inline data. */
export const isLocalAddress = (value: string) =>
  /^\s*#/.test(value) || /^\s*data:image\//i.test(value);

/** CSS with every import and every outside url() taken out. */
export function localCss(css: string): string {
  return css
    .replace(/@import[^;]*;?/gi, "")
    .replace(/url\(\s*(['"]?)(.*?)\1\s*\)/gi, (whole, _q: string, address: string) =>
      isLocalAddress(address) ? whole : "none",
    );
}

/**
 * Cleans a rendered drawing in place: script and foreign-content elements that can load
 * (iframe, object, embed, link, image loads) removed, event attributes removed, outside
 * addresses removed, style text kept local. Answers whether anything had to be removed.
 */
export function cleanDiagramSvg(root: Element): boolean {
  let removed = false;
  for (const element of Array.from(
    root.querySelectorAll("script, iframe, object, embed, link, audio, video, source, meta, base"),
  )) {
    element.remove();
    removed = true;
  }
  for (const element of [root, ...Array.from(root.querySelectorAll("*"))]) {
    for (const attribute of Array.from(element.attributes)) {
      const name = attribute.name.toLowerCase();
      const value = attribute.value;
      if (name.startsWith("on")) {
        element.removeAttribute(attribute.name);
        removed = true;
      } else if (
        (name === "href" ||
          name === "xlink:href" ||
          name === "src" ||
          name === "srcset" ||
          name === "action" ||
          name === "formaction") &&
        !isLocalAddress(value)
      ) {
        element.removeAttribute(attribute.name);
        removed = true;
      } else if (name === "style" && /url\(|@import/i.test(value)) {
        element.setAttribute(attribute.name, localCss(value));
      }
    }
    if (
      element.localName === "style" &&
      element.textContent &&
      /url\(|@import/i.test(element.textContent)
    )
      element.textContent = localCss(element.textContent);
  }
  return removed;
}
