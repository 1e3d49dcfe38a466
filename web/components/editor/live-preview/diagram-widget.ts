// Mermaid diagrams. The library is loaded once for the page, on the first diagram drawn, and
// initialised for every render with the page's theme; each drawing is laid out off screen in a
// document that loads nothing (`diagram-render.ts`). Renders are
// kept per source and theme, so a diagram redrawn by scrolling or by an edit elsewhere is not
// laid out again. One observer of the root's class redraws the live diagrams when dark mode
// changes.

import { EditorView, WidgetType } from "@codemirror/view";
import {
  cleanDiagramSvg,
  diagramConfig,
  kDiagramTexts,
  withoutOutsideImages,
} from "@/src/editor/live-preview/diagram-source";
import { renderDiagram } from "./diagram-render";
import { pressPlacesCursor } from "./widget-press";

let renders = 0;
/** How many renders ran, for tests and the benchmark. */
export const diagramRenderCount = () => renders;
const cache = new Map<string, Promise<string>>();
/** mermaid keeps global state: one render at a time. */
let queue: Promise<unknown> = Promise.resolve();

const isDark = () => document.documentElement.classList.contains("dark");
const drawn = new Map<HTMLElement, DiagramWidget>();
let observer: MutationObserver | null = null;

function watchTheme() {
  if (observer) return;
  let dark = isDark();
  observer = new MutationObserver(() => {
    if (isDark() === dark) return;
    dark = isDark();
    for (const [dom, widget] of drawn) {
      if (dom.isConnected) widget.draw(dom);
      else drawn.delete(dom);
    }
  });
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
}

function renderSvg(source: string, dark: boolean): Promise<string> {
  const key = `${dark ? "dark" : "default"}\n${source}`;
  let found = cache.get(key);
  if (!found) {
    const run = queue.then(() => {
      renders += 1;
      return renderDiagram(`cm-mmd-${renders}`, withoutOutsideImages(source), diagramConfig(dark));
    });
    queue = run.catch(() => undefined);
    found = run;
    // A failed render is tried again when the diagram is next drawn (the library may load then).
    run.catch(() => cache.delete(key));
    cache.set(key, found);
  }
  return found;
}

/**
 * The rendered drawing as a cleaned SVG element. It is parsed into an inert document (nothing
 * in it runs or loads there) as HTML, since mermaid's labels are HTML that is not always
 * well-formed XML, and cleaned before it is adopted into the page.
 */
function svgElement(markup: string): SVGSVGElement | null {
  const parsed = new DOMParser().parseFromString(`<body>${markup}</body>`, "text/html");
  const svg = parsed.body.firstElementChild;
  if (!svg || svg.localName !== "svg") return null;
  cleanDiagramSvg(svg);
  return document.importNode(svg, true) as unknown as SVGSVGElement;
}

function fit(svg: SVGSVGElement, widgetWidth: number) {
  const own =
    svg.viewBox?.baseVal?.width ||
    Number.parseFloat(svg.getAttribute("width") ?? "") ||
    widgetWidth;
  const width = Math.min(widgetWidth || 680, own * 1.6);
  svg.removeAttribute("height");
  svg.setAttribute("width", "100%");
  svg.style.width = `${width}px`;
  svg.style.maxWidth = "100%";
  svg.style.height = "auto";
}

export class DiagramWidget extends WidgetType {
  constructor(readonly source: string) {
    super();
  }
  override eq(other: DiagramWidget) {
    return other.source === this.source;
  }
  override get estimatedHeight() {
    return 240;
  }
  toDOM(view: EditorView) {
    const dom = document.createElement("div");
    dom.className = "cm-lp-diagram";
    watchTheme();
    drawn.set(dom, this);
    this.draw(dom);
    pressPlacesCursor(dom, view, () => {
      const line = view.state.doc.lineAt(view.posAtDOM(dom)).number;
      return view.state.doc.line(Math.min(line + 1, view.state.doc.lines)).from;
    });
    return dom;
  }
  override destroy(dom: HTMLElement) {
    drawn.delete(dom);
  }
  draw(dom: HTMLElement) {
    if (!dom.firstChild)
      dom.append(
        Object.assign(document.createElement("div"), {
          className: "cm-lp-diagram-wait",
          textContent: kDiagramTexts.rendering,
        }),
      );
    const source = this.source;
    renderSvg(source, isDark()).then(
      (markup) => {
        const svg = svgElement(markup);
        if (!svg) throw new Error("not a drawing");
        fit(svg, dom.clientWidth);
        dom.replaceChildren(svg);
      },
      () => {
        const pre = document.createElement("pre");
        pre.className = "cm-lp-diagram-error";
        pre.textContent = source;
        dom.replaceChildren(pre);
      },
    );
  }
  override ignoreEvent() {
    return true;
  }
}
