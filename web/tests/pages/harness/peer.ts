// pdf.js's own viewer on the same bytes, for the benchmark's comparison: the library's
// PDFViewer with its event bus and link service, fitted to the page width like ours.

import "pdfjs-dist/web/pdf_viewer.css";

// Like our viewer, the library is loaded when the first document is shown, inside the measured
// time; the viewer module reads the library from a global when it loads.
async function show(bytes: ArrayBuffer) {
  document.body.dataset.start = String(performance.now());
  const pdfjs = await import("pdfjs-dist");
  (globalThis as { pdfjsLib?: unknown }).pdfjsLib = pdfjs;
  pdfjs.GlobalWorkerOptions.workerSrc = new URL("/pdfjs/pdf.worker.min.mjs", location.href).href;
  const { EventBus, PDFLinkService, PDFViewer } = await import("pdfjs-dist/web/pdf_viewer.mjs");
  const container = document.getElementById("container") as HTMLDivElement;
  const eventBus = new EventBus();
  const linkService = new PDFLinkService({ eventBus });
  const viewer = new PDFViewer({ container, eventBus, linkService });
  linkService.setViewer(viewer);
  eventBus.on("pagesinit", () => (viewer.currentScaleValue = "page-width"));
  eventBus.on("pagerendered", (event: { pageNumber: number }) => {
    if (event.pageNumber === 1) document.body.dataset.firstPage = String(performance.now());
  });
  const base = new URL("/pdfjs/", location.href).href;
  const doc = await pdfjs.getDocument({
    data: new Uint8Array(bytes).slice(),
    cMapUrl: `${base}cmaps/`,
    standardFontDataUrl: `${base}standard_fonts/`,
    wasmUrl: `${base}wasm/`,
    iccUrl: `${base}iccs/`,
  }).promise;
  viewer.setDocument(doc);
  linkService.setDocument(doc);
}

Object.assign(window, { pdfHarness: { show } });
document.body.dataset.ready = "true";
