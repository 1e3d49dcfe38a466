#!/usr/bin/env node
// The layout with 20,000 browser notes in Debian's Chromium (headless), over the served export.
// It prints:
//   - the Notes list's first render: from the page's start to the first painted row (median),
//     split into the page's start, reading the stored notes, their summaries and the list's own
//     render (from the notes reaching the window state to the first painted row),
//   - rows in the document while scrolling, against the rows that fit the view,
//   - frame times while scrolling the list from top to bottom (95th percentile),
//   - the search popover: from each keystroke to the frame that shows its results (95th percentile).
// Targets: the list's own first render ≤ 150 ms; scroll frames ≤ 16 ms at p95; rows ≤ visible + 16; popover ≤ 16 ms.
//
// Usage: bench/layout/bench.mjs [--runs N] [--notes N]   (after `npm run build` in web/)

import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..", "web");
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args[at + 1]) : fallback;
};
const runs = option("--runs", 5);
const count = option("--notes", 20_000);

const { runnerImport } = await import(pathToFileURL(join(web, "node_modules/vite/dist/node/index.js")).href);
const { serveStatic } = (await runnerImport(join(web, "tests/pages/serve.ts"), { root: web, configFile: false, logLevel: "error" })).module;
const { chromium } = await import(pathToFileURL(join(web, "node_modules/playwright-core/index.mjs")).href);

const server = await serveStatic(join(web, "out"));
const browser = await chromium.launch({ executablePath: process.env.ORVANE_CHROMIUM ?? "/usr/bin/chromium", args: ["--no-sandbox"] });
const now = Date.UTC(2026, 0, 31);
const notes = Array.from({ length: count }, (_, k) => ({
  id: `n${k}`,
  title: `Note ${k} ${["plan", "trip", "idea", "draft"][k % 4]}`,
  markdown: `# Note ${k}\n\nBody of note ${k}, a line of text for the preview.`,
  createdAt: now - k * 60_000,
  updatedAt: now - k * 60_000,
}));
// The page's frame interval with nothing to do: the floor the scroll frames are read against
// (a 60 Hz display gives 16.7 ms however little a frame costs).
const idleFrames = () =>
  new Promise((done) => {
    const deltas = [];
    let last = performance.now();
    const step = () => {
      const t = performance.now();
      deltas.push(t - last);
      last = t;
      if (deltas.length > 60) return done(deltas.slice(1));
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];

// The first row's paint, seen from the page itself; and the reads of the stored notes (the
// storage call and the parse of its text), timed by wrapping the two calls.
const firstRowProbe = `(() => {
  window.__reads = [];
  const getItem = Storage.prototype.getItem;
  const parse = JSON.parse;
  let reading = null;
  Storage.prototype.getItem = function (key) {
    if (key !== "orvane4:docs") return getItem.call(this, key);
    const t0 = performance.now();
    const text = getItem.call(this, key);
    reading = { at: t0, get: performance.now() - t0, parse: 0, text };
    window.__reads.push(reading);
    return text;
  };
  JSON.parse = function (text, reviver) {
    if (!reading || text !== reading.text) return parse.call(this, text, reviver);
    const t0 = performance.now();
    const value = parse.call(this, text, reviver);
    reading.parse += performance.now() - t0;
    reading.text = null;
    return value;
  };
  const seen = () => document.querySelector(".notes-view-row");
  const observer = new MutationObserver(() => {
    if (!seen()) return;
    observer.disconnect();
    requestAnimationFrame(() => requestAnimationFrame(() => (window.__firstRow = performance.now())));
  });
  document.addEventListener("DOMContentLoaded", () => observer.observe(document.body, { childList: true, subtree: true }));
})();`;

const firstRenders = [];
const phases = [];
const rowCounts = [];
const frames = [];
const idle = [];
const keystrokes = [];
for (let run = 0; run < runs; run++) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 720 } });
  const page = await context.newPage();
  await page.goto(`${server.origin}/index.html`);
  await page.evaluate((list) => localStorage.setItem("orvane4:docs", JSON.stringify(list)), notes);
  await page.addInitScript({ content: firstRowProbe });
  await page.goto(`${server.origin}/app/notes.html`);
  await page.waitForFunction(() => window.__firstRow !== undefined, null, { timeout: 60_000 });
  firstRenders.push(await page.evaluate(() => window.__firstRow));
  phases.push(
    await page.evaluate(() => {
      const firstRow = window.__firstRow;
      const before = (name) => performance.getEntriesByName(name).filter((m) => m.startTime <= firstRow).pop()?.startTime ?? NaN;
      const summaries = before("orvane:layout-summaries");
      const listed = before("orvane:layout-notes-state");
      const reads = window.__reads.filter((r) => r.at <= listed);
      return {
        start: reads.length ? reads[0].at : NaN,
        read: reads.reduce((sum, r) => sum + r.get + r.parse, 0),
        reads: reads.length,
        summaries: listed - summaries,
        list: firstRow - listed,
      };
    }),
  );

  // Scroll to the bottom in steps of one frame each, recording the time between frames.
  const scrolled = await page.evaluate(
    () =>
      new Promise((done) => {
        const list = document.querySelector(".notes-view");
        const visible = Math.ceil(list.clientHeight / 38) + 1;
        const deltas = [];
        let maxRows = 0;
        let last = performance.now();
        const step = () => {
          const t = performance.now();
          deltas.push(t - last);
          last = t;
          maxRows = Math.max(maxRows, document.querySelectorAll(".notes-view-row").length);
          if (list.scrollTop + list.clientHeight >= list.scrollHeight - 1 || deltas.length > 600) return done({ deltas: deltas.slice(1), maxRows, visible });
          list.scrollTop += list.scrollHeight / 500;
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
  );
  frames.push(...scrolled.deltas);
  idle.push(...(await page.evaluate(`(${idleFrames.toString()})()`)));
  rowCounts.push([scrolled.maxRows, scrolled.visible]);

  // The popover: each keystroke to the frame after its results are drawn.
  await page.keyboard.press("Control+o");
  await page.getByRole("dialog", { name: "Search" }).waitFor();
  // Timed in the page: from the key's event to the frame after the results list changed.
  await page.evaluate(() => {
    window.__keys = [];
    let pressed = 0;
    document.addEventListener("keydown", (event) => (pressed = event.timeStamp), true);
    const popover = document.querySelector(".search-popover");
    new MutationObserver(() => {
      const at = pressed;
      requestAnimationFrame(() => window.__keys.push(performance.now() - at));
    }).observe(popover, { childList: true, subtree: true, characterData: true });
  });
  for (const key of "note 1999") {
    await page.keyboard.type(key);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  }
  keystrokes.push(...(await page.evaluate(() => window.__keys)));
  await context.close();
}
await browser.close();
await server.close();

const [maxRows, visible] = rowCounts.reduce((a, b) => (b[0] > a[0] ? b : a));
console.log(`layout bench: ${count} notes, ${runs} runs, Chromium headless, 1100×720`);
console.log(`notes list first render (median): ${median(firstRenders).toFixed(1)} ms from the page's start, of which:`);
const phase = (name) => median(phases.map((p) => p[name])).toFixed(1);
console.log(`  page start to the first read of the stored notes: ${phase("start")} ms`);
console.log(`  reading the stored notes (storage and parse, ${phases[0]?.reads ?? 0} reads): ${phase("read")} ms`);
console.log(`  summaries for the views (titles, previews): ${phase("summaries")} ms`);
console.log(`  the list's own first render (notes in the state to the first row painted): ${phase("list")} ms  (target ≤ 150 ms)`);
console.log(`rows in the document while scrolling: at most ${maxRows}, visible ${visible}  (target ≤ visible + 16)`);
const dropped = frames.filter((ms) => ms > 1.5 * median(idle)).length;
console.log(`scroll frame time p95: ${p95(frames).toFixed(1)} ms over ${frames.length} frames  (target ≤ 16 ms); idle page's frame interval p95 ${p95(idle).toFixed(1)} ms; frames over 1.5 idle intervals: ${dropped}`);
console.log(`search popover per keystroke p95: ${p95(keystrokes).toFixed(1)} ms, median ${median(keystrokes).toFixed(1)} ms  (target ≤ 16 ms)`);
