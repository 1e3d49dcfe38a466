import { describe, expect, it } from "vitest";
import {
  createWorkerStarter,
  kOpenFailedLead,
  loadPdf,
  type PdfDocumentLike,
  type PdfLib,
} from "./pdf-loader";

/** A pdf.js stand-in that records what the loader asks of it; `broken` pages fail to load. */
function fakeLib(outcome: "ok" | Error, { numPages = 3, broken = new Map<number, string>() } = {}) {
  const log: string[] = [];
  let params: Record<string, unknown> = {};
  const doc: PdfDocumentLike = {
    numPages,
    getPage: async (n) => {
      log.push(`page ${n}`);
      const failure = broken.get(n);
      if (failure) throw new Error(failure);
      return { getViewport: ({ scale }) => ({ width: 100 * scale, height: 200 * scale }) };
    },
  };
  const lib: PdfLib = {
    GlobalWorkerOptions: { workerSrc: "" },
    PDFWorker: class {
      constructor({ port }: { port: Worker }) {
        log.push(`PDFWorker on ${(port as unknown as { name: string }).name}`);
      }
      destroy() {
        log.push("PDFWorker destroyed");
      }
    },
    getDocument(given) {
      params = given;
      log.push("getDocument");
      return {
        promise: outcome === "ok" ? Promise.resolve(doc) : Promise.reject(outcome),
        destroy: async () => void log.push("task destroyed"),
      };
    },
  };
  return { lib, log, params: () => params, doc };
}

const fakeWorker = (log: string[], name = "w1") =>
  ({ name, terminate: () => void log.push(`${name} terminated`) }) as unknown as Worker;

describe("loadPdf", () => {
  it("opens a copy of the bytes on our worker with absolute data URLs, and cancel ends all of it", async () => {
    const { lib, log, params, doc } = fakeLib("ok");
    const bytes = new Uint8Array([1, 2, 3]);
    const load = loadPdf(lib, bytes, "orvane://localhost/index.html", async () => fakeWorker(log));
    await expect(load.result).resolves.toEqual({ doc });
    const given = params();
    expect(given).toMatchObject({
      cMapUrl: "orvane://localhost/pdfjs/cmaps/",
      cMapPacked: true,
      standardFontDataUrl: "orvane://localhost/pdfjs/standard_fonts/",
      wasmUrl: "orvane://localhost/pdfjs/wasm/",
      iccUrl: "orvane://localhost/pdfjs/iccs/",
      isEvalSupported: false,
      enableXfa: false,
    });
    expect(given).not.toHaveProperty("enableScripting");
    expect(given.data).toEqual(bytes);
    expect(given.data).not.toBe(bytes);
    expect((given.data as Uint8Array).buffer).not.toBe(bytes.buffer);
    expect(lib.GlobalWorkerOptions.workerSrc).toBe("orvane://localhost/pdfjs/pdf.worker.min.mjs");
    load.cancel();
    load.cancel();
    expect(log).toEqual([
      "PDFWorker on w1",
      "getDocument",
      "page 1",
      "page 2",
      "page 3",
      "task destroyed",
      "PDFWorker destroyed",
      "w1 terminated",
    ]);
  });

  it("lets pdf.js start its own worker when ours cannot start", async () => {
    const { lib, log, params } = fakeLib("ok");
    const load = loadPdf(
      lib,
      new ArrayBuffer(4),
      "http://127.0.0.1:5000/app/notes?id=1",
      async () => {
        throw new Error("fetch failed");
      },
    );
    await load.result;
    expect(params()).not.toHaveProperty("worker");
    expect(lib.GlobalWorkerOptions.workerSrc).toBe(
      "http://127.0.0.1:5000/pdfjs/pdf.worker.min.mjs",
    );
    load.cancel();
    expect(log).toEqual(["getDocument", "page 1", "page 2", "page 3", "task destroyed"]);
  });

  it("words a parse failure for the viewer", async () => {
    const { lib } = fakeLib(new Error("Invalid PDF structure."));
    const load = loadPdf(lib, new ArrayBuffer(4), "orvane://localhost", async () => null);
    await expect(load.result).resolves.toEqual({
      error: "Couldn’t open this PDF — Invalid PDF structure.",
    });
    expect(kOpenFailedLead).toBe("Couldn\u2019t open this PDF \u2014 ");
  });

  // A tree that loops leaves pages pdf.js cannot find; one that holds none counts no pages.
  it.each([
    [
      { numPages: 3, broken: new Map([[2, "Pages tree contains circular reference."]]) },
      "Couldn’t open this PDF — Pages tree contains circular reference.",
    ],
    [
      { numPages: 1, broken: new Map([[1, "Page index 0 not found."]]) },
      "Couldn’t open this PDF — Page index 0 not found.",
    ],
    [{ numPages: 0 }, "Couldn’t open this PDF — it has no pages."],
    [{ numPages: Number.NaN }, "Couldn’t open this PDF — it has no pages."],
  ])("a document whose pages cannot all be had is an open error (%o)", async (tree, error) => {
    const { lib, log } = fakeLib("ok", tree);
    const load = loadPdf(lib, new ArrayBuffer(4), "orvane://localhost", async () => null);
    await expect(load.result).resolves.toEqual({ error });
    expect(log.at(-1)).toBe("task destroyed");
  });

  it("ends a worker that arrives after the load was cancelled, and never opens the document", async () => {
    const { lib, log } = fakeLib("ok");
    let arrive: (w: Worker) => void = () => {};
    const load = loadPdf(
      lib,
      new ArrayBuffer(4),
      "orvane://localhost",
      () => new Promise((resolve) => (arrive = resolve)),
    );
    load.cancel();
    arrive(fakeWorker(log, "late"));
    await expect(load.result).resolves.toEqual({ error: "cancelled" });
    expect(log).toEqual(["late terminated"]);
  });
});

describe("createWorkerStarter", () => {
  it("fetches the worker once and starts a new worker per document; a failed fetch is tried again", async () => {
    const fetched: string[] = [];
    const started: string[] = [];
    let fail = true;
    const start = createWorkerStarter({
      workerUrl: "orvane://localhost/pdfjs/pdf.worker.min.mjs",
      fetch: async (url) => {
        fetched.push(url);
        return { ok: !fail, blob: async () => new Blob(["self.onmessage = null;"]) };
      },
      createObjectURL: () => "blob:worker",
      newWorker: (url) => {
        started.push(url);
        return { url } as unknown as Worker;
      },
    });
    await expect(start()).rejects.toThrow();
    fail = false;
    await start();
    await start();
    expect(fetched).toHaveLength(2);
    expect(started).toEqual(["blob:worker", "blob:worker"]);
  });
});
