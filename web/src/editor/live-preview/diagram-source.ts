// What a diagram may ask of the page, decided before and after mermaid sees it. A note's diagram
// fetches nothing and runs nothing: node images other than data: addresses are taken out of the
// source (mermaid loads them while laying out), mermaid runs strict with the style keys locked
// against a diagram's own configuration, and the drawing enters the page only once it holds no
// script, no event attribute and no address outside itself.

/** mermaid's own locked keys, and the style keys a diagram's configuration could smuggle CSS through. */
export const kDiagramSecureKeys = ["secure", "securityLevel", "startOnLoad", "maxTextSize", "suppressErrorRendering", "maxEdges", "themeCSS", "fontFamily", "altFontFamily"] as const;

export const kDiagramTexts = { rendering: "Rendering diagram…" } as const;

export function diagramConfig(dark: boolean): { startOnLoad: boolean; theme: "dark" | "default"; securityLevel: "strict"; suppressErrorRendering: boolean; secure: string[] } {
  return {
    startOnLoad: false,
    theme: dark ? "dark" : "default",
    securityLevel: "strict",
    // A failed render shows the source in our own error block, not mermaid's in the page body.
    suppressErrorRendering: true,
    secure: [...kDiagramSecureKeys],
  };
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
export const isLocalAddress = (value: string) => /^\s*#/.test(value) || /^\s*data:image\//i.test(value);

/** CSS with every import and every outside url() taken out. */
export function localCss(css: string): string {
  return css.replace(/@import[^;]*;?/gi, "").replace(/url\(\s*(['"]?)(.*?)\1\s*\)/gi, (whole, _q: string, address: string) => (isLocalAddress(address) ? whole : "none"));
}

/**
 * Cleans a rendered drawing in place: script and foreign-content elements that can load
 * (iframe, object, embed, link, image loads) removed, event attributes removed, outside
 * addresses removed, style text kept local. Answers whether anything had to be removed.
 */
export function cleanDiagramSvg(root: Element): boolean {
  let removed = false;
  for (const element of Array.from(root.querySelectorAll("script, iframe, object, embed, link, audio, video, source, meta, base"))) {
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
      } else if ((name === "href" || name === "xlink:href" || name === "src" || name === "srcset" || name === "action" || name === "formaction") && !isLocalAddress(value)) {
        element.removeAttribute(attribute.name);
        removed = true;
      } else if (name === "style" && /url\(|@import/i.test(value)) {
        element.setAttribute(attribute.name, localCss(value));
      }
    }
    if (element.localName === "style" && element.textContent && /url\(|@import/i.test(element.textContent)) element.textContent = localCss(element.textContent);
  }
  return removed;
}
