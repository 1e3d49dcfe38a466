// Notes that once froze the window, in the real application: a line of 40,000 links, 200,000
// nested brackets, and a 50 MB note. For each: from the click to its first characters shown, the longest stretch the
// page's thread gave no turn to a heartbeat while opening (a long task), and the time from a
// key to the next frame for keys typed in the middle of the note, with the longest stall while
// typing. Figures are printed; nothing is asserted about time.

import { randomUUID } from "node:crypto";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { it } from "vitest";
import { startApp, until, xdotool, type Browser } from "../app/harness";

const kKeys = Number(process.env.ORVANE_BENCH_KEYS ?? 20);
const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));
const ms = (value: number) => `${value.toFixed(0)} ms`;
const quantile = (values: number[], q: number) =>
  values.length === 0
    ? NaN
    : [...values].sort((a, b) => a - b)[
        Math.min(values.length - 1, Math.floor(q * values.length))
      ]!;

/** Each note with the characters it shows first. */
const kNotes: { name: string; shown: string; text: () => string }[] = [
  { name: "links", shown: "a a a", text: () => "[a](b) ".repeat(40_000) },
  {
    name: "brackets",
    shown: "[[[[",
    text: () => `${"[".repeat(200_000)}x${"]".repeat(200_000)}`,
  },
  {
    name: "fifty-mb",
    shown: "Line 0 ",
    text: () =>
      Array.from(
        { length: 500_000 },
        (_, n) =>
          `Line ${n} of a very large note, with **bold** and a [link](https://e.test/${n}).`,
      ).join("\n"),
  },
];

/** A heartbeat on the page's thread: the longest gap between two turns since it started. */
const startHeartbeat = (browser: Browser) =>
  browser.execute(() => {
    const w = window as unknown as { __gap: number; __beat: () => void };
    w.__gap = 0;
    let last = performance.now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const now = performance.now();
      w.__gap = Math.max(w.__gap, now - last);
      last = now;
      setTimeout(() => channel.port2.postMessage(null), 4);
    };
    channel.port2.postMessage(null);
  });
const readGap = (browser: Browser) =>
  browser.execute(() => (window as unknown as { __gap: number }).__gap);

/** Keys typed (a read-only note gets arrows); the times of those answered within the wait. */
async function typeKeys(browser: Browser, readOnly: boolean): Promise<number[]> {
  await browser.execute(() => {
    const w = window as unknown as { __keys: number[]; __probe?: (event: KeyboardEvent) => void };
    w.__keys = [];
    if (w.__probe) document.removeEventListener("keydown", w.__probe, true);
    w.__probe = (event: KeyboardEvent) => {
      const stamp = event.timeStamp;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => w.__keys.push(performance.now() - stamp);
        channel.port2.postMessage(null);
      });
    };
    document.addEventListener("keydown", w.__probe, true);
  });
  if (readOnly) await xdotool("key", "--delay", "150", ...Array<string>(kKeys).fill("Down"));
  else await xdotool("type", "--delay", "150", "a".repeat(kKeys));
  await until("every key measured", 120_000, async () =>
    (await browser.execute(() => (window as unknown as { __keys: number[] }).__keys.length)) >=
    kKeys
      ? true
      : undefined,
  ).catch(() => undefined);
  return browser.execute(() => (window as unknown as { __keys: number[] }).__keys.slice());
}

it("notes that once froze the window", async () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-hostile-bench-"));
  const rootId = randomUUID();
  mkdirSync(join(folder, ".orvane4"));
  writeFileSync(
    join(folder, ".orvane4/root.json"),
    JSON.stringify({ rootId, createdAt: Date.now() }),
  );
  for (const note of kNotes) writeFileSync(join(folder, `${note.name}.md`), note.text());
  writeFileSync(join(folder, "small.md"), "# Small\n\nA small note.\n");
  const only = process.env.ORVANE_BENCH_NOTES?.split(",");
  const app = await startApp();
  const lines: string[] = [];
  try {
    const { browser } = app;
    await browser.execute(
      (text) => localStorage.setItem("orvane4:roots", text),
      JSON.stringify([{ id: rootId, path: folder, name: "Notes", sync: false, state: "local" }]),
    );
    await browser.refresh();
    await until("the shell", 30_000, async () =>
      (await browser.execute(() =>
        document.querySelector("main.app-shell")?.getAttribute("data-start"),
      )) === "normal"
        ? true
        : undefined,
    );
    await browser.setTimeout({ script: 600_000 });
    const window = await until("the main window", 15_000, async () =>
      (await xdotool("search", "--onlyvisible", "--name", "^Orvane$").catch(() => ""))
        .split("\n")
        .filter(Boolean)
        .pop(),
    );
    for (const note of kNotes) {
      if (only && !only.includes(note.name)) continue;
      const small = await browser.$(
        `nav[aria-label='Notes'] [data-doc-id="fr:${rootId}/small.md"]`,
      );
      await small.waitForExist({ timeout: 30_000 });
      await small.click();
      await sleep(500);

      await browser.execute(() => performance.clearMarks());
      await startHeartbeat(browser);
      const entry = await browser.$(
        `nav[aria-label='Notes'] [data-doc-id="fr:${rootId}/${note.name}.md"]`,
      );
      await entry.click();
      const began = Date.now();
      await until(`${note.name}: its first characters shown`, 600_000, async () =>
        (
          (await browser.execute(
            () =>
              document.querySelector(".note-surface .cm-content")?.textContent?.slice(0, 40) ?? "",
          )) as string
        ).startsWith(note.shown)
          ? true
          : undefined,
      );
      const open = Date.now() - began;
      await sleep(2000);
      const openGap = await readGap(browser);
      // The keys go to the middle of the note's text.
      await browser.execute(() => {
        const view = (
          document.querySelector(".note-surface .cm-content") as unknown as {
            cmTile?: { root?: { view: import("@codemirror/view").EditorView } };
          }
        ).cmTile?.root?.view;
        view?.focus();
        if (view)
          view.dispatch({
            selection: { anchor: Math.floor(view.state.doc.length / 2) },
            scrollIntoView: true,
          });
      });
      await xdotool("windowactivate", "--sync", window).catch(() =>
        xdotool("windowfocus", "--sync", window),
      );
      await sleep(500);
      await startHeartbeat(browser);
      console.log(`${note.name} open ${ms(open)}  longest stall opening ${ms(openGap)}`);
      const readOnly = await browser.execute(
        () => document.querySelector(".note-surface .note-notice") !== null,
      );
      const keys = await typeKeys(browser, readOnly);
      const typeGap = await readGap(browser);
      lines.push(
        `${note.name.padEnd(9)} open ${ms(open)}  longest stall opening ${ms(openGap)}  ${readOnly ? "arrow" : "key"} median ${ms(quantile(keys, 0.5))}  p95 ${ms(quantile(keys, 0.95))}  (${keys.length} of ${kKeys} answered)  longest stall typing ${ms(typeGap)}`,
      );
      console.log(lines.at(-1));
    }
  } finally {
    await app.stop();
  }
  console.log(lines.join("\n"));
});
