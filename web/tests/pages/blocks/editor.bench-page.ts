// The block editor's benchmark on a 1 MB note, in Chromium and in WebKit (MiniBrowser), beside
// the Markdown editor on the same note: mount time (open request to the first painted frame,
// median of 5 opens), keystroke to paint (median of 30 keys, typed 1 s after the open), and the
// cost of one 180 ms write. Figures and ratios are printed, never asserted. Targets: mount at
// most 3× the Markdown editor's open, keystroke median under 16 ms, one write under 50 ms. Run
// by bench/block_editor/run.

import { fileURLToPath } from "node:url";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, it } from "vitest";
import { launchBrowser } from "../browser";
import { serveStatic, type StaticServer } from "../serve";
import { miniBrowserDriver, playwrightDriver, type EngineDriver } from "./driver";

// ORVANE_BENCH_BYTES sets another size (the targets are for 1 MB).
const kTargetBytes = Number(process.env.ORVANE_BENCH_BYTES) || 1 << 20;
const kKeys = 30;
const kSettleMs = 1000;
const kOpens = 5;

/** A note of headings, paragraphs with styles, lists, a table and code, to about 1 MB. */
function bigNote(): string {
  // The typing goes to the first paragraph: the Markdown editor draws only the lines in view.
  const parts: string[] = ["First paragraph.\n"];
  let size = 0;
  for (let i = 0; size < kTargetBytes; i++) {
    const section = [
      `## Section ${i}`,
      "",
      `Paragraph ${i} with *italic*, **bold** and \`code\` words, a [link](https://example.com/${i}) and some more text to read.`,
      "",
      `- item ${i}.1`,
      `- item ${i}.2`,
      "",
      "| a | b |",
      "|---|---|",
      `| ${i} | ${i + 1} |`,
      "",
      "```js",
      `const value${i} = ${i};`,
      "```",
      "",
    ].join("\n");
    parts.push(section);
    size += section.length;
  }
  return parts.join("\n");
}

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? NaN : sorted[Math.floor(sorted.length / 2)]!;
};
const ms = (value: number) => `${value.toFixed(1)} ms`;

let server: StaticServer | undefined;
let chromium: Browser | undefined;
beforeAll(async () => {
  server = await serveStatic(fileURLToPath(new URL("../../../out", import.meta.url)));
  chromium = await launchBrowser();
});
afterAll(async () => {
  await chromium?.close();
  await server?.close();
});

async function measure(d: EngineDriver, markdown: string, sourceView: boolean) {
  await d.goto(`${server!.origin}/index.html`);
  await d.evaluate(
    ([text, source]) => {
      // The window opens its latest note at start: a small one, so that the click opens the big one.
      localStorage.setItem(
        "orvane4:docs",
        JSON.stringify([
          { id: "big", title: "Big note", markdown: text, createdAt: 1, updatedAt: 2, rev: 1 },
          {
            id: "small",
            title: "Small note",
            markdown: "Small.\n",
            createdAt: 1,
            updatedAt: 3,
            rev: 1,
          },
        ]),
      );
      localStorage.setItem("orvane4:source-view", source ? "1" : "0");
    },
    [markdown, sourceView] as [string, boolean],
  );
  await d.reload();
  // The small note shown first: each editor's code is loaded, as after the first note of a session.
  const editorShown = sourceView ? ".note-surface .cm-content" : ".block-surface .bn-editor";
  await d.waitFor(editorShown, sourceView ? undefined : "Small.", 60_000);
  const shownMark = sourceView ? "orvane:note-shown" : "orvane:blocks-shown";
  /** One open of the big note: request to first painted frame, and to the note read. */
  const openBig = async () => {
    await d.click(".note-row button", "Big note");
    await d.waitFor(editorShown, undefined, 300_000);
    const end = Date.now() + 300_000;
    while (Date.now() < end) {
      const marks = await d.evaluate((name) => {
        // The open request is the last one; what it showed comes after it.
        const start = performance.getEntriesByName("orvane:note-open").at(-1)?.startTime ?? null;
        const after = (mark: string) =>
          start === null
            ? null
            : (performance.getEntriesByName(mark).find((entry) => entry.startTime >= start)
                ?.startTime ?? null);
        return { start, shown: after(name), read: after("orvane:blocks-read") };
      }, shownMark);
      if (marks.start !== null && marks.shown !== null)
        return {
          open: marks.shown - marks.start,
          read: marks.read !== null ? marks.read - marks.start : NaN,
        };
      await new Promise((done) => setTimeout(done, 100));
    }
    return { open: NaN, read: NaN };
  };
  // Several opens, the small note between them; the median counts.
  const opens: { open: number; read: number }[] = [];
  for (let run = 0; run < kOpens; run++) {
    if (run > 0) {
      await d.click(".note-row button", "Small note");
      await d.waitFor(editorShown, sourceView ? undefined : "Small.", 60_000);
      await new Promise((done) => setTimeout(done, kSettleMs));
    }
    opens.push(await openBig());
  }
  const open = median(opens.map((entry) => entry.open));
  const read = median(opens.map((entry) => entry.read));
  // Keystroke to paint: from the key's event to the frame after it.
  await d.evaluate(() => {
    const w = window as unknown as { __keyPaint: number[] };
    w.__keyPaint = [];
    window.addEventListener(
      "keydown",
      () => {
        const started = performance.now();
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => w.__keyPaint.push(performance.now() - started);
          channel.port2.postMessage(null);
        });
      },
      true,
    );
  }, null);
  // The keys are typed once the note has settled: what follows the first frame (the rest of a
  // large note read, the next segment's editor made) is the open's, not the typing's.
  await new Promise((done) => setTimeout(done, kSettleMs));
  if (sourceView) await d.click(".note-surface .cm-line", "First paragraph.");
  else await d.click(".bn-editor p", "First paragraph.");
  await d.press("End");
  await d.type("x".repeat(kKeys));
  await new Promise((done) => setTimeout(done, 1500));
  const keys = await d.evaluate(
    () => (window as unknown as { __keyPaint: number[] }).__keyPaint,
    null,
  );
  const writes = await d.evaluate(
    () => performance.getEntriesByName("orvane:blocks-write").map((entry) => entry.duration),
    null,
  );
  return {
    open,
    read,
    key: median(keys),
    write: median(writes),
    writeMax: writes.length ? Math.max(...writes) : NaN,
    writes: writes.length,
  };
}

describe("block editor benchmark", () => {
  const markdown = bigNote();
  // ORVANE_BENCH_ENGINES=chromium (or webkit) runs one engine only.
  const engines = (process.env.ORVANE_BENCH_ENGINES ?? "chromium,webkit")
    .split(",")
    .filter((name): name is "chromium" | "webkit" => name === "chromium" || name === "webkit");
  for (const engine of engines) {
    it(`${engine}: a ${(markdown.length / 1048576).toFixed(2)} MB note`, async () => {
      const start = engine === "chromium" ? playwrightDriver(chromium!) : miniBrowserDriver();
      const cm = await start();
      const markdownEditor = await measure(cm, markdown, true).finally(() => cm.close());
      console.log(
        `[${engine}] Markdown editor: open ${ms(markdownEditor.open)}, keystroke to paint median ${ms(markdownEditor.key)}`,
      );
      const bn = await start();
      const blocks = await measure(bn, markdown, false).finally(() => bn.close());
      console.log(
        [
          `[${engine}] block editor: mount ${ms(blocks.open)} (read and mapped at ${ms(blocks.read)}) = ${(blocks.open / markdownEditor.open).toFixed(2)}× the Markdown editor (target ≤ 3×)`,
          `[${engine}] block editor: keystroke to paint median ${ms(blocks.key)} (target < 16 ms); one write median ${ms(blocks.write)}, max ${ms(blocks.writeMax)} over ${blocks.writes} writes (target < 50 ms)`,
        ].join("\n"),
      );
    }, 900_000);
  }
});
