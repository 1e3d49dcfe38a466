#!/usr/bin/env node
// The PDF viewer against pdf.js's own PDFViewer, on the same generated 500-page PDF (text and a
// picture on every page) in the same engine (Debian's Chromium, headless). It prints, for each:
//   - bytes in hand to page 1 drawn (median of the runs),
//   - the most live canvases while scrolling to the last page and back,
//   - the peak resident memory of the page's renderer process (VmHWM, the worker included).
// Targets: first page ≤ 1.25 × the peer and ≤ 1 s; memory ≤ 1.2 × the peer; canvases within
// the pages one and a half screens around the visible one.
//
// Usage: bench/pdf_viewer/bench.mjs [--runs N] [--pages N]   (after `npm run build` in web/)

import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..", "web");
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args[at + 1]) : fallback;
};
const runs = option("--runs", 5);
const pageCount = option("--pages", 500);

// The page harness's own modules (TypeScript) run through Vite's module runner.
const { runnerImport } = await import(pathToFileURL(join(web, "node_modules/vite/dist/node/index.js")).href);
const load = async (path) => (await runnerImport(join(web, path), { root: web, configFile: false, logLevel: "error" })).module;
const { manyPagesPdf } = await load("tests/pages/pdf/fixtures.ts");
const { buildHarness } = await load("tests/pages/harness/build.ts");
const { serveStatic } = await load("tests/pages/serve.ts");
const { chromium } = await import(pathToFileURL(join(web, "node_modules/playwright-core/index.mjs")).href);

const data = mkdtempSync(join(tmpdir(), "orvane-pdf-bench-"));
const pdf = manyPagesPdf(pageCount, true);
writeFileSync(join(data, "bench.pdf"), pdf);
const server = await serveStatic(join(web, "out"), await buildHarness(), data);
const viewport = { width: 1100, height: 720 };

/** Processes whose command line holds `marker`, and all their descendants. */
function processTree(marker) {
  const procs = readdirSync("/proc").filter((name) => /^\d+$/.test(name)).map((pid) => {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      const cmdline = readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").join(" ");
      return { pid: Number(pid), ppid, cmdline };
    } catch {
      return null;
    }
  }).filter(Boolean);
  const inTree = new Set(procs.filter((p) => p.cmdline.includes(marker)).map((p) => p.pid));
  let grew = true;
  while (grew) {
    grew = false;
    for (const p of procs) if (!inTree.has(p.pid) && inTree.has(p.ppid)) inTree.add(p.pid), (grew = true);
  }
  return procs.filter((p) => inTree.has(p.pid));
}

const kib = (pid, field) => {
  try {
    const line = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith(field));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
  }
};

async function runOnce(kind, run) {
  const marker = `--orvane-bench=${kind}-${run}-${process.pid}`;
  const browser = await chromium.launch({
    executablePath: process.env.ORVANE_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", marker],
  });
  try {
    const page = await browser.newPage({ viewport });
    await page.goto(`${server.origin}/harness/${kind === "orvane" ? "viewer" : "peer"}.html`);
    await page.waitForSelector("body[data-ready]", { state: "attached" });
    await page.evaluate(async () => {
      window.benchBytes = await (await fetch("/bench.pdf")).arrayBuffer();
    });
    await page.evaluate(() => window.pdfHarness.show(window.benchBytes));
    await page.waitForSelector("body[data-first-page]", { state: "attached", timeout: 30_000 });
    const firstMs = await page.evaluate(() => Number(document.body.dataset.firstPage) - Number(document.body.dataset.start));

    // Scroll to the last page and back in screen-sized steps, counting live canvases.
    const scroller = kind === "orvane" ? "[data-testid=pdf-pages]" : "#container";
    let maxCanvases = 0;
    let maxInRange = 0;
    for (const direction of [1, -1]) {
      for (let step = 0; step < 60; step++) {
        const done = await page.evaluate(
          ([selector, dir]) => {
            const el = document.querySelector(selector);
            const before = el.scrollTop;
            el.scrollTop += dir * el.clientHeight * 4;
            return el.scrollTop === before;
          },
          [scroller, direction],
        );
        await page.waitForTimeout(120);
        const { canvases, inRange } = await page.evaluate((selector) => {
          const el = document.querySelector(selector);
          const view = el.getBoundingClientRect();
          const margin = view.height * 1.5;
          const pages = [...el.querySelectorAll("[data-page], .page")];
          const near = pages.filter((p) => {
            const r = p.getBoundingClientRect();
            return r.bottom >= view.top - margin && r.top <= view.bottom + margin;
          }).length;
          return { canvases: el.querySelectorAll("canvas").length, inRange: near };
        }, scroller);
        maxCanvases = Math.max(maxCanvases, canvases);
        maxInRange = Math.max(maxInRange, inRange);
        if (done) break;
      }
    }
    await page.waitForTimeout(300);
    const renderers = processTree(marker).filter((p) => p.cmdline.includes("--type=renderer"));
    const peakKib = renderers.reduce((sum, p) => Math.max(sum, kib(p.pid, "VmHWM")), 0);
    return { firstMs, maxCanvases, maxInRange, peakMib: peakKib / 1024 };
  } finally {
    await browser.close();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const results = {};
for (const kind of ["orvane", "pdf.js PDFViewer"]) {
  const all = [];
  for (let run = 0; run < runs; run++) all.push(await runOnce(kind === "orvane" ? "orvane" : "peer", run));
  results[kind] = {
    firstMs: median(all.map((r) => r.firstMs)),
    maxCanvases: Math.max(...all.map((r) => r.maxCanvases)),
    maxInRange: Math.max(...all.map((r) => r.maxInRange)),
    peakMib: median(all.map((r) => r.peakMib)),
  };
}
await server.close();
rmSync(data, { recursive: true, force: true });

const ours = results.orvane;
const peer = results["pdf.js PDFViewer"];
const mark = (ok) => (ok ? "ok" : "MISSED");
console.log(`PDF viewer benchmark: ${pageCount} pages (text and a picture each), ${(pdf.length / 1e6).toFixed(1)} MB, ${runs} runs, Chromium headless ${viewport.width}×${viewport.height}`);
console.log("viewer              first page (ms)  max canvases  pages in range  peak renderer RSS (MiB)");
for (const [name, r] of Object.entries(results)) {
  console.log(`${name.padEnd(20)}${r.firstMs.toFixed(0).padStart(15)}  ${String(r.maxCanvases).padStart(12)}  ${String(r.maxInRange).padStart(14)}  ${r.peakMib.toFixed(0).padStart(23)}`);
}
const firstRatio = ours.firstMs / peer.firstMs;
const memoryRatio = ours.peakMib / peer.peakMib;
console.log(`first page: ${firstRatio.toFixed(2)}× the peer (target ≤ 1.25×) ${mark(firstRatio <= 1.25)}; ${ours.firstMs.toFixed(0)} ms (target ≤ 1000) ${mark(ours.firstMs <= 1000)}`);
console.log(`live canvases: at most ${ours.maxCanvases} for ${ours.maxInRange} pages in range (two per page) ${mark(ours.maxCanvases <= 2 * ours.maxInRange)}`);
console.log(`peak memory: ${memoryRatio.toFixed(2)}× the peer (target ≤ 1.2×) ${mark(memoryRatio <= 1.2)}`);
