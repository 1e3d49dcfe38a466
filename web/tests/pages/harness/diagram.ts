// The diagram renderer on a page of its own, so a test can hand it a configuration the editor
// never uses: a label sanitizer opened to images, embedded SVG and styles, to show that the
// layout document alone keeps a label from loading anything. `drawWithOpenLabels` starts a
// render; its markup lands in `window.drawing` and a "drawn" line shows when it is done.

import { renderDiagram } from "@/components/editor/live-preview/diagram-render";
import { diagramConfig } from "@/src/editor/live-preview/diagram-source";

const kOpenLabels = {
  ALLOWED_TAGS: ["img", "image", "svg", "span", "b", "br", "p", "div"],
  ALLOWED_ATTR: ["src", "href", "style", "width", "height", "class"],
};

let renders = 0;
declare global {
  interface Window {
    drawWithOpenLabels(source: string): void;
    drawing?: string;
  }
}

window.drawWithOpenLabels = (source: string) => {
  void renderDiagram(`harness-mmd-${++renders}`, source, {
    ...diagramConfig(false),
    dompurifyConfig: kOpenLabels,
  })
    .then(
      (markup) => (window.drawing = markup),
      (error: unknown) => (window.drawing = `failed: ${String(error)}`),
    )
    .finally(() => {
      const done = document.createElement("p");
      done.id = "drawn";
      done.textContent = "drawn";
      document.body.append(done);
    });
};
document.body.dataset.ready = "true";
