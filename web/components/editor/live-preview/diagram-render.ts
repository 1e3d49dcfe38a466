// Where mermaid lays a drawing out. mermaid measures its labels in a live document, where a
// label's image or styled background would load at once; its label sanitizer already keeps text
// formatting only, and this is the second wall should that ever let something through: the
// layout happens in a document of its own that may load nothing. mermaid's "sandbox" level lays
// out inside a frame it makes in the container it is given; that frame's first document is ours
// (same origin, so mermaid can measure there), and a content policy allowing only inline styles
// and inline images is put into it before mermaid writes a single label. The finished drawing
// comes back as the frame's address, which is decoded and then cleaned like any drawing.

import { drawingFromFrame, kLayoutPolicy } from "@/src/editor/live-preview/diagram-source";

type Mermaid = typeof import("mermaid").default;
export type DiagramConfig = Parameters<Mermaid["initialize"]>[0];

let library: Promise<Mermaid> | null = null;
export const loadMermaid = () =>
  (library ??= import("mermaid").then(
    (m) => m.default,
    (error) => ((library = null), Promise.reject(error)),
  ));

/** Puts the layout policy into a frame's document the moment the frame enters `container`. */
function policedFrames(container: HTMLElement): void {
  const append = container.appendChild.bind(container);
  container.appendChild = <T extends Node>(child: T): T => {
    const added = append(child);
    if (child instanceof HTMLIFrameElement) {
      const doc = child.contentDocument;
      // No document to police means no layout we could trust: stop the render here.
      if (!doc) throw new Error("no layout document");
      const meta = doc.createElement("meta");
      meta.httpEquiv = "Content-Security-Policy";
      meta.content = kLayoutPolicy;
      (doc.head ?? doc.documentElement).prepend(meta);
    }
    return added;
  };
}

/** The drawing's SVG markup, laid out off screen in a document that loads nothing. */
export async function renderDiagram(
  id: string,
  source: string,
  config: DiagramConfig,
): Promise<string> {
  const mermaid = await loadMermaid();
  mermaid.initialize({ ...config, securityLevel: "sandbox" });
  const container = document.createElement("div");
  container.setAttribute("aria-hidden", "true");
  container.className = "cm-lp-diagram-layout";
  Object.assign(container.style, {
    position: "fixed",
    left: "-20000px",
    top: "0",
    width: "1200px",
    height: "900px",
    visibility: "hidden",
    pointerEvents: "none",
  });
  policedFrames(container);
  document.body.append(container);
  try {
    const { svg } = await mermaid.render(id, source, container);
    const drawing = drawingFromFrame(svg);
    if (drawing === null) throw new Error("not a drawing");
    return drawing;
  } finally {
    container.remove();
  }
}
