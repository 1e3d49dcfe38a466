// Checks over the PDF viewer's shipped files, run after they are copied into the export. They
// take the files as a map of export path to text, so the tests can hand them small cases.

const kVersion = /"(\d+\.\d+\.\d+)"/g;
const kApiVersion = /apiVersion:\s*"(\d+\.\d+\.\d+)"/;
// Code built from text at run time: PDFs are untrusted, so none of pdf.js's shipped files may
// hold a path that turns text into code, whatever the library does with `isEvalSupported`.
const kCodeFromText = /\bnew\s+Function\s*\(|(?<![\w$])eval\s*\(/;
// The scripting sandbox and its engine: scripting stays off, so neither may ship.
const kSandboxFile = /(^|\/)(pdf\.sandbox[^/]*|quickjs-eval\.[^/]*)$/;

export const kVersionMismatchText = "pdf.js worker and library versions differ";
export const kWorkerMissingText = "the pdf.js worker is missing from the export";
export const kLibraryMissingText = "no script of the export carries the pdf.js library";
export const kCodeFromTextText = "a shipped file builds code from text";
export const kSandboxShippedText = "the pdf.js scripting sandbox is shipped";

/** Every distinct version text in a script. */
function versionsIn(text) {
  return [...new Set([...text.matchAll(kVersion)].map((m) => m[1]))];
}

/**
 * The problems found, each as one line, empty when the files pass.
 * @param {Map<string, string>} scripts export path → text of every shipped script
 * @param {string[]} allPaths every file path of the export
 * @param {string} workerPath export path of the worker
 */
export function checkPdfAssets(scripts, allPaths, workerPath) {
  const problems = [];
  const worker = scripts.get(workerPath);
  if (worker === undefined) problems.push(kWorkerMissingText);
  const libraryVersions = new Set();
  for (const [path, text] of scripts) {
    const api = path === workerPath ? null : kApiVersion.exec(text);
    if (api) libraryVersions.add(api[1]);
    // pdf.js's own files: everything under /pdfjs/ and the bundles that carry the library.
    const ofPdfJs = path.startsWith("/pdfjs/") || api !== null;
    if (ofPdfJs && kCodeFromText.test(text)) problems.push(`${kCodeFromTextText}: ${path}`);
  }
  if (libraryVersions.size === 0) problems.push(kLibraryMissingText);
  if (worker !== undefined && libraryVersions.size > 0) {
    const workerVersions = versionsIn(worker);
    const all = new Set([...workerVersions, ...libraryVersions]);
    if (workerVersions.length !== 1 || all.size !== 1) {
      problems.push(
        `${kVersionMismatchText}: worker ${workerVersions.join(", ") || "none"}, library ${[...libraryVersions].join(", ")}`,
      );
    }
  }
  for (const path of allPaths) {
    if (kSandboxFile.test(path)) problems.push(`${kSandboxShippedText}: ${path}`);
  }
  return problems;
}
