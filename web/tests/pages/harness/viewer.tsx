// The viewer on a page of its own, for the page tests and the benchmark: the real opening entry
// and viewer over the injected (fake) bridge, so reads and ink writes are the bridge's calls.

import { createRoot } from "react-dom/client";
import { OpenedPdfView } from "@/components/pdf/OpenedPdfView";
import { PdfViewer } from "@/components/pdf/PdfViewer";
import { openPdfForViewer } from "@/src/pdf";

const root = createRoot(document.getElementById("root")!);
const marks = document.body.dataset;

async function open(vault: string, path: string) {
  delete marks.closed;
  const result = await openPdfForViewer(vault, path);
  if (!result.ok) {
    marks.error = result.message;
    return;
  }
  root.render(<OpenedPdfView key={performance.now()} pdf={result.pdf} onClose={close} />);
}

function close() {
  root.render(null);
  marks.closed = "true";
}

/** The viewer alone on bytes already in hand (the benchmark); marks when page 1 is drawn. */
function show(bytes: ArrayBuffer) {
  marks.start = String(performance.now());
  const drawn = new MutationObserver(() => {
    if (!document.querySelector('[data-page="1"][data-rendered]')) return;
    marks.firstPage = String(performance.now());
    drawn.disconnect();
  });
  drawn.observe(document.body, {
    subtree: true,
    attributes: true,
    attributeFilter: ["data-rendered"],
  });
  root.render(
    <PdfViewer bytes={bytes} fileName="bench.pdf" strokes={[]} onSave={() => {}} onClose={close} />,
  );
}

Object.assign(window, { pdfHarness: { open, close, show } });
marks.ready = "true";
