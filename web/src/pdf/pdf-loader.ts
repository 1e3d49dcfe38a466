// Opening a document with pdf.js. The library comes in as an argument (it is loaded on demand,
// inside an effect, and needs a browser engine), so this module stays plain.
//
// Our own worker: the worker file is fetched from the app's scheme and started as a module
// worker from an object URL, handed to pdf.js per document as a port. When that fails the
// library starts its worker itself from `workerSrc`. pdf.js's `destroy` does not end a worker
// it was handed, so `cancel` terminates ours.
//
// PDFs are untrusted and this page may call every vault command: nothing of the document ever
// runs as code. Scripting and XFA stay off, no annotation or form layer is drawn, and
// `isEvalSupported` is passed false (this pdf.js has no eval path left; the build checks the
// shipped files for one).
//
// A document opens only when every page it counts can be had. pdf.js mends a page tree whose
// count is wrong where it can, but a tree that loops, or that holds no page, leaves pages that
// fail or a count of none, and the viewer sat empty waiting for them: each page is asked for
// once before the viewer is shown, and the first that fails is the open error.

export const kPdfAssetBase = "/pdfjs/";
export const kWorkerFile = "pdf.worker.min.mjs";
export const kOpenFailedLead = "Couldn’t open this PDF — ";
export const kNoPagesText = "it has no pages.";

export interface PdfPageProxyLike {
  getViewport(params: { scale: number }): { width: number; height: number };
}

export interface PdfDocumentLike {
  numPages: number;
  getPage(pageNumber: number): Promise<PdfPageProxyLike>;
}

export interface PdfWorkerLike {
  destroy(): void;
}

/** The part of the pdf.js module this viewer uses. */
export interface PdfLib<Doc extends PdfDocumentLike = PdfDocumentLike> {
  GlobalWorkerOptions: { workerSrc: string };
  PDFWorker: new (params: { port: Worker }) => PdfWorkerLike;
  getDocument(params: Record<string, unknown>): { promise: Promise<Doc>; destroy(): Promise<void> };
}

/** Starts a worker of our own, or answers null to let pdf.js start one. */
export type StartWorker = () => Promise<Worker | null>;

export interface PdfLoad<Doc> {
  /** The document, or the viewer's error text. */
  result: Promise<{ doc: Doc } | { error: string }>;
  /** Cancels the loading, destroys the document and ends the worker; safe to call again. */
  cancel(): void;
}

/**
 * The absolute URLs of the viewer's worker and data folders (each folder ending in "/"), on the
 * page's own scheme and host: "orvane://localhost/pdfjs/…" in the app.
 */
export function pdfAssetUrls(pageUrl: string) {
  const base = new URL(kPdfAssetBase, pageUrl).href;
  return {
    workerSrc: `${base}${kWorkerFile}`,
    cMapUrl: `${base}cmaps/`,
    standardFontDataUrl: `${base}standard_fonts/`,
    wasmUrl: `${base}wasm/`,
    iccUrl: `${base}iccs/`,
  };
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Why a loaded document's pages cannot all be shown, or null when they can. */
export async function pageTreeProblem(doc: PdfDocumentLike): Promise<string | null> {
  const count = doc.numPages;
  if (!Number.isInteger(count) || count < 1) return kNoPagesText;
  const pages = Array.from({ length: count }, (_, index) => doc.getPage(index + 1));
  const outcomes = await Promise.allSettled(pages);
  const failed = outcomes.find((outcome) => outcome.status === "rejected");
  return failed ? messageOf(failed.reason) : null;
}

export function loadPdf<Doc extends PdfDocumentLike>(
  lib: PdfLib<Doc>,
  bytes: ArrayBuffer | Uint8Array,
  pageUrl: string,
  startWorker: StartWorker,
): PdfLoad<Doc> {
  const urls = pdfAssetUrls(pageUrl);
  let cancelled = false;
  let ownWorker: Worker | null = null;
  let pdfWorker: PdfWorkerLike | null = null;
  let task: { destroy(): Promise<void> } | null = null;

  const cancel = () => {
    if (cancelled) return;
    cancelled = true;
    // Destroying the task cancels a load in progress and destroys a loaded document.
    void task?.destroy().catch(() => {});
    pdfWorker?.destroy();
    ownWorker?.terminate();
  };

  const result = (async (): Promise<{ doc: Doc } | { error: string }> => {
    lib.GlobalWorkerOptions.workerSrc = urls.workerSrc;
    let worker: Worker | null;
    try {
      worker = await startWorker();
    } catch {
      worker = null;
    }
    if (cancelled) {
      worker?.terminate();
      return { error: "cancelled" };
    }
    if (worker) {
      try {
        pdfWorker = new lib.PDFWorker({ port: worker });
        ownWorker = worker;
      } catch {
        worker.terminate();
      }
    }
    // pdf.js takes ownership of (and detaches) the buffer it is given; the caller keeps its own.
    const data = new Uint8Array(
      bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes),
    ).slice();
    const loading = lib.getDocument({
      data,
      cMapUrl: urls.cMapUrl,
      cMapPacked: true,
      standardFontDataUrl: urls.standardFontDataUrl,
      wasmUrl: urls.wasmUrl,
      iccUrl: urls.iccUrl,
      isEvalSupported: false,
      enableXfa: false,
      ...(pdfWorker ? { worker: pdfWorker } : {}),
    });
    task = loading;
    try {
      const doc = await loading.promise;
      const problem = await pageTreeProblem(doc);
      if (cancelled) return { error: "cancelled" };
      if (problem !== null) {
        void loading.destroy().catch(() => {});
        return { error: `${kOpenFailedLead}${problem}` };
      }
      return { doc };
    } catch (error) {
      return { error: `${kOpenFailedLead}${messageOf(error)}` };
    }
  })();

  return { result, cancel };
}

/**
 * Our worker starter over the page's fetch and Worker: the worker file is fetched once per page
 * and each document gets a new worker from the same object URL.
 */
export function createWorkerStarter(deps: {
  fetch: (url: string) => Promise<{ ok: boolean; blob(): Promise<Blob> }>;
  createObjectURL: (blob: Blob) => string;
  newWorker: (url: string) => Worker;
  workerUrl: string;
}): StartWorker {
  let objectUrl: Promise<string> | null = null;
  return async () => {
    objectUrl ??= (async () => {
      const response = await deps.fetch(deps.workerUrl);
      if (!response.ok) throw new Error(`worker fetch failed`);
      const blob = await response.blob();
      return deps.createObjectURL(new Blob([blob], { type: "text/javascript" }));
    })();
    let url: string;
    try {
      url = await objectUrl;
    } catch (error) {
      objectUrl = null;
      throw error;
    }
    return deps.newWorker(url);
  };
}
