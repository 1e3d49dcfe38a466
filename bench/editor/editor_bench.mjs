#!/usr/bin/env node
// The note editor under load, in the real application and, as the yardstick, in a plain
// CodeMirror page (basicSetup + markdown()) in WebKitGTK's MiniBrowser, both driven by
// WebKitWebDriver under the same X server. A generated 10,000-line note (about 1 MB of headings,
// lists, tables and code) is opened, then 200 keys are typed at line 5,000. ORVANE_BENCH_LINES
// and ORVANE_BENCH_KEYS make it smaller (the test suite's smoke run uses a tiny note).
//
//   open: User Timing, from the open request to the first frame painted with the text
//   keystroke: key event timeStamp to a message posted from the next animation frame
//   longest stall after the open: the longest gap between turns of a 4 ms timer in the 5 s after
//   the open request (the first keys fall in it)
//
// Prints its figures and the ratios against the yardstick; asserts nothing. Run it with
// bench/editor/run (which provides Xvfb and a D-Bus session).

import { execFile, spawn } from "node:child_process";
import { randomUUID } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { promisify } from "node:util";

const run = promisify(execFile);
const xdotoolTimeoutMs = 120_000;
const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, "../..");
const web = join(repo, "web");
const requireWeb = createRequire(join(web, "package.json"));
const { remote } = await import(pathToFileURL(requireWeb.resolve("webdriverio")).href);

const kApp = process.env.ORVANE_APP_BINARY ?? join(repo, "build/orvane");
const kDriver = process.env.ORVANE_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";
const kMiniBrowser = process.env.ORVANE_MINIBROWSER ?? "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const kLines = Math.max(2, Number(process.env.ORVANE_BENCH_LINES ?? 10_000));
const kNoteName = "Long.md";
// The line the keys go into, in the middle of the note.
const kAnchorLine = Math.ceil(kLines / 2);
const kKeys = Number(process.env.ORVANE_BENCH_KEYS ?? 200);
// Keys far enough apart that each is measured on its own, not behind the one before.
const kKeyDelayMs = Number(process.env.ORVANE_BENCH_KEY_DELAY_MS ?? 100);
const kAnchor = `anchor-${kAnchorLine}`;
// The longest main-thread stall is reported for this long after the open request.
const kAfterOpenMs = 5_000;
// The keys typed right after the open, reported apart from the rest.
const kFirstKeys = Math.min(25, Math.floor(kKeys / 2));
const kAnchorText = `${kAnchor} is the line the keys are typed into, in the middle of the note`;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const xdotool = async (...args) => (await run("xdotool", args, { timeout: xdotoolTimeoutMs })).stdout.trim();

function generateNote() {
  const lines = [];
  let section = 0;
  while (lines.length < kLines) {
    const n = lines.length;
    if (n + 1 === kAnchorLine) {
      lines.push(kAnchorText);
      continue;
    }
    switch (n % 40) {
      case 0:
        lines.push(`## Section ${++section}: notes on the **project** and its _progress_`);
        break;
      case 1:
      case 12:
      case 30:
        lines.push("");
        break;
      case 13:
        lines.push("```ts");
        break;
      case 19:
        lines.push("```");
        break;
      case 20:
        lines.push("| Item | Owner | Status | Due |");
        break;
      case 21:
        lines.push("| --- | --- | --- | --- |");
        break;
      default:
        if (n % 40 > 13 && n % 40 < 19) lines.push(`  const value${n} = compute(${n}, "text with some length to it", { retries: 3, strict: true }); // a comment`);
        else if (n % 40 > 21 && n % 40 < 30) lines.push(`| Task ${n} with a longer name and a note | Ada Lovelace | in progress, waiting on review | 2026-0${(n % 9) + 1}-1${n % 10} |`);
        else if (n % 40 > 30) lines.push(`- [${n % 3 ? " " : "x"}] Item ${n}: a list entry with \`code\`, a [link](https://example.com/${n}) and more words to read`);
        else lines.push(`Paragraph line ${n} with enough ordinary words in it to look like real writing in a note, and a clause more to fill the line out.`);
    }
  }
  return `${lines.join("\n")}\n`;
}

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

function environment(home) {
  const env = { ...process.env, HOME: home, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1" };
  for (const [key, sub] of [["XDG_CONFIG_HOME", ".config"], ["XDG_DATA_HOME", ".local/share"], ["XDG_CACHE_HOME", ".cache"], ["XDG_STATE_HOME", ".local/state"]]) {
    env[key] = join(home, sub);
    mkdirSync(env[key], { recursive: true });
  }
  env.XDG_RUNTIME_DIR = mkdtempSync(join(tmpdir(), "orvane-bench-runtime-"));
  delete env.WAYLAND_DISPLAY;
  return env;
}

async function session(binary, args) {
  const home = mkdtempSync(join(tmpdir(), "orvane-bench-home-"));
  const env = environment(home);
  const port = await freePort();
  const driver = spawn(kDriver, ["--host=local", `--port=${port}`], { env, stdio: "ignore" });
  for (let i = 0; i < 100; i++) {
    const ok = await fetch(`http://127.0.0.1:${port}/status`).then((r) => r.ok, () => false);
    if (ok) break;
    await sleep(100);
  }
  const browser = await remote({
    hostname: "127.0.0.1",
    port,
    logLevel: "warn",
    connectionRetryCount: 0,
    capabilities: { "wdio:enforceWebDriverClassic": true, "webkitgtk:browserOptions": { binary, args } },
  });
  const stop = async () => {
    await Promise.race([browser.deleteSession().catch(() => {}), sleep(5000)]);
    driver.kill("SIGTERM");
    await sleep(300);
  };
  return { browser, stop };
}

async function until(what, ms, probe) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await probe().catch(() => undefined);
    if (value !== undefined && value !== null && value !== false) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

async function focusWindow(name) {
  const id = await until(`the window ${name}`, 20_000, async () => (await xdotool("search", "--onlyvisible", "--name", name).catch(() => "")).split("\n").filter(Boolean).pop());
  await xdotool("windowactivate", "--sync", id).catch(() => xdotool("windowfocus", "--sync", id));
}

/** Records key-to-next-frame latencies in the page. */
const installProbe = (browser) =>
  browser.execute(() => {
    window.__keyLatencies = [];
    document.addEventListener(
      "keydown",
      (event) => {
        const stamp = event.timeStamp;
        const handled = performance.now();
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => window.__keyLatencies.push([performance.now() - stamp, performance.now() - handled]);
          channel.port2.postMessage(null);
        });
      },
      true,
    );
  });

/**
 * Records each gap over 16 ms between turns of a 4 ms timer, with when it began: a gap is a task
 * (or several) holding the main thread, and keys pressed meanwhile wait for it.
 */
const installHeartbeat = (browser) =>
  browser.execute(() => {
    window.__gaps = [];
    let last = performance.now();
    const beat = () => {
      const now = performance.now();
      if (now - last > 16) window.__gaps.push([last, now - last]);
      last = now;
      setTimeout(beat, 4);
    };
    setTimeout(beat, 4);
  });

async function typeKeys(browser) {
  await xdotool("type", "--delay", String(kKeyDelayMs), "a".repeat(kKeys));
  await until("every key measured", 60_000, async () => (await browser.execute(() => window.__keyLatencies.length)) >= kKeys);
  return browser.execute(() => window.__keyLatencies.slice());
}

/**
 * Connects the folder as the window's one root the way a page that connected it before finds it:
 * its identity file and the root registry in storage, then a reload. The folder dialog and the
 * connect sheet are the real-application suite's to test; here they would only add time.
 */
async function connectFolder(browser, folder) {
  const rootId = randomUUID();
  mkdirSync(join(folder, ".orvane4"), { recursive: true });
  writeFileSync(join(folder, ".orvane4/root.json"), JSON.stringify({ rootId, createdAt: Date.now() }));
  const roots = JSON.stringify([{ id: rootId, path: folder, name: "Bench", sync: false, state: "local" }]);
  await browser.execute((text) => localStorage.setItem("orvane4:roots", text), roots);
  await browser.refresh();
}

const shellStarted = (browser) =>
  until("the shell", 30_000, () => browser.execute(() => document.querySelector("main.app-shell")?.getAttribute("data-start") !== "starting" && !!document.querySelector("nav[aria-label='Note roots']")));

async function measureApp(folder) {
  const { browser, stop } = await session(kApp, ["--automation"]);
  try {
    await shellStarted(browser);
    await connectFolder(browser, folder);
    await shellStarted(browser);
    const entry = await browser.$(`nav[aria-label='Notes'] [data-doc-id$="/${kNoteName}"]`);
    await entry.waitForExist({ timeout: 60_000 });
    await installHeartbeat(browser);
    await entry.click();
    const open = await until("the note's first frame", 30_000, () =>
      browser.execute(() => {
        const shown = performance.getEntriesByName("orvane:note-shown")[0];
        const asked = performance.getEntriesByName("orvane:note-open")[0];
        return shown && asked ? shown.startTime - asked.startTime : null;
      }),
    );
    await (await browser.$(".note-surface .cm-content")).click();
    await focusWindow("^Orvane$");
    // The cursor to the end of the anchor line, as the yardstick puts it there: through the
    // editor's own view (CodeMirror keeps it on its content element), so no key is needed.
    await browser.execute((at) => {
      const view = document.querySelector(".note-surface .cm-content").cmTile.root.view;
      const line = view.state.doc.line(at);
      view.focus();
      view.dispatch({ selection: { anchor: line.to }, scrollIntoView: true });
    }, kAnchorLine);
    await until("the editor focused", 30_000, () => browser.execute(() => document.activeElement?.classList.contains("cm-content") ?? false));
    await installProbe(browser);
    await sleep(300);
    const keys = await typeKeys(browser);
    const longestAfterOpen = await browser.execute((windowMs) => {
      const asked = performance.getEntriesByName("orvane:note-open")[0].startTime;
      return window.__gaps.filter(([at]) => at >= asked && at < asked + windowMs).map(([at, gap]) => [at - asked, gap]);
    }, kAfterOpenMs);
    const line = await browser.execute((anchor) => Array.from(document.querySelectorAll(".cm-line")).find((l) => l.textContent.startsWith(anchor))?.textContent.length ?? 0, kAnchor);
    return { open, keys, longestAfterOpen, typedIntoAnchor: line >= kAnchorText.length + kKeys };
  } finally {
    await stop();
  }
}

async function buildYardstick(note) {
  const out = mkdtempSync(join(tmpdir(), "orvane-yardstick-"));
  // Built from a copy inside web/node_modules, where its imports resolve.
  const source = join(web, "node_modules/.cache/orvane-yardstick");
  mkdirSync(source, { recursive: true });
  for (const name of ["index.html", "main.js", "vite.config.mjs"]) writeFileSync(join(source, name), readFileSync(join(here, "yardstick", name)));
  await run(join(web, "node_modules/.bin/vite"), ["build", source, "--config", join(source, "vite.config.mjs"), "--outDir", out, "--emptyOutDir"], { cwd: web, timeout: 120_000 });
  writeFileSync(join(out, "note.js"), `window.NOTE = ${JSON.stringify(note)};`);
  // A file:// page runs the bundle as a plain deferred script (it is built as one).
  const page = join(out, "index.html");
  writeFileSync(page, readFileSync(page, "utf8").replace(/type="module" crossorigin/g, "defer"));
  return page;
}

async function measureYardstick(page) {
  const { browser, stop } = await session(kMiniBrowser, ["--automation"]);
  try {
    await browser.url(pathToFileURL(page).href);
    const open = await until("the yardstick's first frame", 30_000, () =>
      browser.execute(() => {
        const shown = performance.getEntriesByName("yardstick:shown")[0];
        const asked = performance.getEntriesByName("yardstick:open")[0];
        return shown && asked ? shown.startTime - asked.startTime : null;
      }),
    );
    await focusWindow("yardstick");
    await browser.execute((at) => {
      const line = window.view.state.doc.line(at);
      window.view.focus();
      window.view.dispatch({ selection: { anchor: line.to }, scrollIntoView: true });
    }, kAnchorLine);
    await installProbe(browser);
    await sleep(300);
    return { open, keys: await typeKeys(browser) };
  } finally {
    await stop();
  }
}

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const fmt = (ms) => `${ms.toFixed(1)} ms`;

const note = generateNote();
const folder = mkdtempSync(join(tmpdir(), "orvane-bench-notes-"));
writeFileSync(join(folder, kNoteName), note);
console.log(`note: ${kLines} lines, ${(note.length / 1e6).toFixed(2)} MB; ${kKeys} keys at line ${kAnchorLine}`);

const app = await measureApp(folder);
const yardstick = await measureYardstick(await buildYardstick(note));
const fromStamp = (keys) => keys.map(([stamp]) => stamp);
const fromHandler = (keys) => keys.map(([, handler]) => handler);
const rows = [
  ["open to first paint", app.open, yardstick.open],
  ["keystroke median", quantile(fromStamp(app.keys), 0.5), quantile(fromStamp(yardstick.keys), 0.5)],
  ["keystroke p95", quantile(fromStamp(app.keys), 0.95), quantile(fromStamp(yardstick.keys), 0.95)],
  // The same from the first key listener's run: WebKitGTK's event timeStamp can carry the X
  // event's time, so this row shows what the page itself spends.
  [`first ${kFirstKeys} keys median`, quantile(fromStamp(app.keys).slice(0, kFirstKeys), 0.5), quantile(fromStamp(yardstick.keys).slice(0, kFirstKeys), 0.5)],
  ["later keys median", quantile(fromStamp(app.keys).slice(kFirstKeys), 0.5), quantile(fromStamp(yardstick.keys).slice(kFirstKeys), 0.5)],
  ["key handler median", quantile(fromHandler(app.keys), 0.5), quantile(fromHandler(yardstick.keys), 0.5)],
  ["key handler p95", quantile(fromHandler(app.keys), 0.95), quantile(fromHandler(yardstick.keys), 0.95)],
];
console.log(`keys landed in line ${kAnchorLine} of the app: ${app.typedIntoAnchor}`);
const slowest = (keys) =>
  fromStamp(keys)
    .map((ms, index) => [index, ms])
    .sort((a, b) => b[1] - a[1])
    .slice(0, 8)
    .map(([index, ms]) => `#${index} ${ms.toFixed(0)}`)
    .join(", ");
console.log(`longest main-thread stall in the ${kAfterOpenMs / 1000} s after the open (orvane): ${fmt(Math.max(0, ...app.longestAfterOpen.map(([, gap]) => gap)))}   target under 50 ms`);
const stalls = app.longestAfterOpen.filter(([, gap]) => gap > 50);
console.log(`stalls over 50 ms (ms after the open: length) orvane: ${stalls.map(([at, gap]) => `${at.toFixed(0)}: ${gap.toFixed(0)}`).join(", ") || "none"}`);
console.log(`slowest keys (index, ms) orvane: ${slowest(app.keys)}`);
console.log(`slowest keys (index, ms) yardstick: ${slowest(yardstick.keys)}`);
console.log("figure                 orvane     yardstick  ratio");
for (const [name, ours, theirs] of rows) console.log(`${name.padEnd(22)} ${fmt(ours).padStart(10)} ${fmt(theirs).padStart(10)}  ${(ours / theirs).toFixed(2)}x`);
console.log("targets: open under 300 ms; keystroke median under 16 ms, p95 under 33 ms, at most 1.5x the yardstick");
// Keys that went anywhere but the anchor line measured something else: the bench is broken.
if (!app.typedIntoAnchor) {
  console.error("editor bench: the keys did not land in the anchor line");
  process.exit(1);
}
process.exit(0);
