import { Window } from "happy-dom";
import { describe, expect, it } from "vitest";
import {
  cleanDiagramSvg,
  diagramConfig,
  drawingFromFrame,
  kDiagramSecureKeys,
  kLayoutPolicy,
  localCss,
  withoutOutsideImages,
} from "./diagram-source";

describe("what a diagram may ask of the page", () => {
  it("lays out under a policy that fetches nothing, and reads the drawing back out of its frame", () => {
    expect(kLayoutPolicy).toMatch(/default-src 'none'/);
    expect(kLayoutPolicy).not.toMatch(/https?:|\*|'self'/);
    const drawing = '<svg id="d"><text>Plan → «week» ünï</text></svg>';
    const bytes = new TextEncoder().encode(`<body style="margin:0">${drawing}</body>`);
    const frame = `<iframe style="width:100%" src="data:text/html;charset=UTF-8;base64,${btoa(String.fromCharCode(...bytes))}" sandbox="allow-popups">
  The "iframe" tag is not supported by your browser.
</iframe>`;
    expect(drawingFromFrame(frame)).toBe(drawing);
    expect(drawingFromFrame('<svg id="d"></svg>')).toBeNull();
  });

  it("takes out node images other than data: addresses", () => {
    expect(withoutOutsideImages('A@{ img: "https://x.test/a.png", label: "a" }')).toBe(
      'A@{  label: "a" }',
    );
    expect(withoutOutsideImages("B@{ label: 'b', img: 'http://127.0.0.1/b.png' }")).toBe(
      "B@{ label: 'b', }",
    );
    expect(withoutOutsideImages("C@{ img: //x.test/c.png }")).toBe("C@{ }");
    expect(withoutOutsideImages('D@{ img: "data:image/png;base64,AAAA", label: "d" }')).toBe(
      'D@{ img: "data:image/png;base64,AAAA", label: "d" }',
    );
  });

  it("runs at the framed level with the style keys locked, in the page's theme", () => {
    expect(diagramConfig(true)).toMatchObject({
      startOnLoad: false,
      theme: "dark",
      securityLevel: "sandbox",
    });
    expect(diagramConfig(false).theme).toBe("default");
    expect(kDiagramSecureKeys).toEqual(
      expect.arrayContaining([
        "securityLevel",
        "themeCSS",
        "fontFamily",
        "altFontFamily",
        "dompurifyConfig",
      ]),
    );
    // Labels keep no attribute that could load or style, and no element that loads.
    const { ALLOWED_TAGS, ALLOWED_ATTR } = diagramConfig(false).dompurifyConfig;
    expect(ALLOWED_ATTR).toEqual(["class"]);
    expect(
      ALLOWED_TAGS.filter((tag) =>
        [
          "img",
          "image",
          "svg",
          "style",
          "a",
          "iframe",
          "object",
          "embed",
          "video",
          "audio",
          "source",
          "link",
          "picture",
        ].includes(tag),
      ),
    ).toEqual([]);
  });

  it("keeps style text local", () => {
    expect(
      localCss(
        "@import url(http://x.test/a.css); .a { fill: url(#grad); stroke: url('https://x.test/s.svg') }",
      ),
    ).toBe(" .a { fill: url(#grad); stroke: none }");
  });

  it("cleans a drawing of scripts, event attributes and outside addresses", () => {
    const window = new Window();
    const parsed = new window.DOMParser().parseFromString(
      `<svg xmlns="http://www.w3.org/2000/svg" onload="x()"><script>x()</script><a href="javascript:x()"><text>a</text></a><use href="#m"/><image href="http://127.0.0.1/i.png"/><g style="fill:url(http://x.test/f)"/></svg>`,
      "image/svg+xml",
    );
    const svg = parsed.documentElement as unknown as Element;
    expect(cleanDiagramSvg(svg)).toBe(true);
    expect(svg.outerHTML).toBe(
      `<svg xmlns="http://www.w3.org/2000/svg"><a><text>a</text></a><use href="#m"></use><image></image><g style="fill:none"></g></svg>`,
    );
  });
});
