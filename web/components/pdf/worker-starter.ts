// The page's one starter of pdf.js workers: the worker file is fetched once from the app's own
// scheme, and every document gets a fresh module worker from its object URL.

import { createWorkerStarter, pdfAssetUrls, type StartWorker } from "@/src/pdf";

let starter: StartWorker | null = null;

export function pageWorkerStarter(): StartWorker {
  starter ??= createWorkerStarter({
    workerUrl: pdfAssetUrls(window.location.href).workerSrc,
    fetch: (url) => window.fetch(url),
    createObjectURL: (blob) => URL.createObjectURL(blob),
    newWorker: (url) => new Worker(url, { type: "module" }),
  });
  return starter;
}
