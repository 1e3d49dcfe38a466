import { describe, expect, it } from "vitest";
import {
  checkPdfAssets,
  kCodeFromTextText,
  kLibraryMissingText,
  kSandboxShippedText,
  kVersionMismatchText,
  kWorkerMissingText,
} from "./pdfjs-checks.mjs";

const worker = "/pdfjs/pdf.worker.min.mjs";
const library = (version: string) => `const W={docId:n,apiVersion:"${version}",data:r};`;
const workerText = (version: string) =>
  `const{docId:i,apiVersion:o}=e,l="${version}";if(o!==l)throw new Error("x")`;

function check(scripts: Record<string, string>, extraPaths: string[] = []) {
  const map = new Map(Object.entries(scripts));
  return checkPdfAssets(map, [...map.keys(), ...extraPaths], worker);
}

describe("the shipped pdf.js files", () => {
  it("pass with one version and no code built from text", () => {
    expect(
      check({ [worker]: workerText("6.5.438"), "/_next/static/chunks/a.js": library("6.5.438") }),
    ).toEqual([]);
  });

  it.each([
    [
      "worker and library versions differ",
      { [worker]: workerText("6.5.438"), "/c.js": library("6.4.299") },
      [],
      kVersionMismatchText,
    ],
    [
      "the worker carries two versions",
      { [worker]: workerText("6.5.438") + '"5.0.1"', "/c.js": library("6.5.438") },
      [],
      kVersionMismatchText,
    ],
    ["the worker is missing", { "/c.js": library("6.5.438") }, [], kWorkerMissingText],
    ["no script carries the library", { [worker]: workerText("6.5.438") }, [], kLibraryMissingText],
    [
      "a script calls eval",
      { [worker]: workerText("6.5.438"), "/c.js": library("6.5.438") + "eval(s)" },
      [],
      kCodeFromTextText,
    ],
    [
      "a script calls the global's eval",
      { [worker]: workerText("6.5.438"), "/c.js": library("6.5.438") + "globalThis.eval(s)" },
      [],
      kCodeFromTextText,
    ],
    [
      "a script builds a Function",
      { [worker]: workerText("6.5.438") + "new Function('a', b)", "/c.js": library("6.5.438") },
      [],
      kCodeFromTextText,
    ],
    [
      "the sandbox ships",
      { [worker]: workerText("6.5.438"), "/c.js": library("6.5.438") },
      ["/pdfjs/pdf.sandbox.min.mjs"],
      kSandboxShippedText,
    ],
    [
      "the scripting engine ships",
      { [worker]: workerText("6.5.438"), "/c.js": library("6.5.438") },
      ["/pdfjs/wasm/quickjs-eval.wasm"],
      kSandboxShippedText,
    ],
  ])("fail when %s", (_name, scripts, paths, problem) => {
    const problems = check(scripts, paths);
    expect(problems.some((line) => line.startsWith(problem))).toBe(true);
  });

  it("fail for a fallback decoder under /pdfjs/ that calls eval, and leave other bundles to themselves", () => {
    const base = { [worker]: workerText("6.5.438"), "/c.js": library("6.5.438") };
    expect(check({ ...base, "/pdfjs/wasm/openjpeg_nowasm_fallback.js": "eval(x)" })[0]).toMatch(
      kCodeFromTextText,
    );
    expect(check({ ...base, "/_next/static/chunks/other.js": "eval(x)" })).toEqual([]);
  });

  it("let names that merely end in eval or Function pass", () => {
    const text = library("6.5.438") + "retrieval(2);newFunction(3);evaluate(4);";
    expect(check({ [worker]: workerText("6.5.438"), "/c.js": text })).toEqual([]);
  });
});
