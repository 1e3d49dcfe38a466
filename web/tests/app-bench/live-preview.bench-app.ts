// Live preview under load in the real application: a 10,000-line note with 300 tables, 300 code
// blocks and 50 diagrams. Open to first paint; keys typed at line 5,007 (a paragraph) in live preview and then
// in Markdown source of the same editor (key event to the next frame); a scroll from top to
// bottom with each frame's time and the diagram renders it caused. Figures and ratios are
// printed; nothing is asserted about time.

import { randomUUID } from "node:crypto";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { it } from "vitest";
import { startApp, until, xdotool, type Browser } from "../app/harness";

// ORVANE_BENCH_LINES makes the note shorter (the test suite's smoke run uses a small one).
const kLines = Math.max(40, Number(process.env.ORVANE_BENCH_LINES ?? 10_000));
const kKeys = Number(process.env.ORVANE_BENCH_KEYS ?? 100);
const kKeyDelayMs = 100;
// The paragraph line the keys go into, in the middle of the note.
const kAnchorLine = Math.floor(kLines / 2) + 7;
const kAnchor = `anchor-${kAnchorLine}`;
const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

/**
 * Sections of 15 lines, each a heading, a table, a code block or a diagram, and text: in every 13
 * sections six tables, six code blocks and one diagram, so 650 sections hold 300, 300 and 50.
 */
function generateNote(): string {
  const lines: string[] = [];
  const push = (...more: string[]) => {
    for (const line of more)
      lines.push(
        lines.length === kAnchorLine - 1 ? `${kAnchor} is the line the keys are typed into` : line,
      );
  };
  for (let section = 0; lines.length < kLines; section++) {
    const start = lines.length;
    if (section < Math.round((650 * kLines) / 10_000)) {
      const kind = section % 13 < 6 ? "table" : section % 13 < 12 ? "code" : "diagram";
      push(`## Section ${section + 1}: the **plan** and its *progress*`, "");
      if (kind === "table")
        push(
          "| Item | Owner | Status |",
          "|:--|:-:|--:|",
          ...Array.from(
            { length: 4 },
            (_, r) => `| Task ${section}.${r} with \\| a pipe | Ada | ${r % 2 ? "done" : "open"} |`,
          ),
        );
      else if (kind === "code")
        push(
          "```ts",
          ...Array.from(
            { length: 4 },
            (_, r) => `const value${r} = compute(${section}, "text", { retries: ${r} }); // note`,
          ),
          "```",
        );
      else push("```mermaid", "graph TD", `  A${section}[Start] --> B${section}[Work]`, "```");
      push("");
    }
    while (lines.length - start < 15 && lines.length < kLines) {
      const n = lines.length;
      push(
        n % 3 === 0
          ? `- [${n % 2 ? "x" : " "}] Item ${n} with \`code\` and a [link](https://example.com/${n})`
          : `Paragraph ${n} with **bold** words and enough ordinary text to fill a line.`,
      );
    }
  }
  return `${lines.join("\n")}\n`;
}

const installKeyProbe = (browser: Browser) =>
  browser.execute(() => {
    const w = window as unknown as { __keys: number[] };
    w.__keys = [];
    document.addEventListener(
      "keydown",
      (event) => {
        const stamp = event.timeStamp;
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => w.__keys.push(performance.now() - stamp);
          channel.port2.postMessage(null);
        });
      },
      true,
    );
  });

async function typeKeys(browser: Browser): Promise<number[]> {
  await installKeyProbe(browser);
  await sleep(300);
  await xdotool("type", "--delay", String(kKeyDelayMs), "a".repeat(kKeys));
  await until("every key measured", 60_000, async () =>
    (await browser.execute(() => (window as unknown as { __keys: number[] }).__keys.length)) >=
    kKeys
      ? true
      : undefined,
  );
  return browser.execute(() => (window as unknown as { __keys: number[] }).__keys.slice());
}

/** The cursor to the end of the anchor line, through the editor's own view (no keys). */
async function goToAnchor(browser: Browser) {
  await browser.execute((at: number) => {
    type View = {
      state: { doc: { line(n: number): { to: number } } };
      focus(): void;
      dispatch(transaction: unknown): void;
    };
    const content = document.querySelector(".note-surface .cm-content") as unknown as {
      cmTile: { root: { view: View } };
    };
    const view = content.cmTile.root.view;
    view.focus();
    view.dispatch({ selection: { anchor: view.state.doc.line(at).to }, scrollIntoView: true });
  }, kAnchorLine);
  await until("the editor focused", 30_000, async () =>
    (await browser.execute(() => document.activeElement?.classList.contains("cm-content") ?? false))
      ? true
      : undefined,
  );
}

const quantile = (values: number[], q: number) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(q * values.length))]!;
const ms = (value: number) => `${value.toFixed(1)} ms`;

it("live preview under load", async () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-preview-bench-"));
  const note = generateNote();
  writeFileSync(join(folder, "Long.md"), note);
  const rootId = randomUUID();
  mkdirSync(join(folder, ".orvane4"));
  writeFileSync(
    join(folder, ".orvane4/root.json"),
    JSON.stringify({ rootId, createdAt: Date.now() }),
  );
  const counts = {
    tables: (note.match(/^\|:--/gm) ?? []).length,
    code: (note.match(/^```ts$/gm) ?? []).length,
    diagrams: (note.match(/^```mermaid$/gm) ?? []).length,
  };
  console.log(
    `note: ${note.split("\n").length - 1} lines, ${(note.length / 1e6).toFixed(2)} MB, ${counts.tables} tables, ${counts.code} code blocks, ${counts.diagrams} diagrams`,
  );

  const app = await startApp();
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
    const entry = await browser.$(`nav[aria-label='Notes'] [data-doc-id="fr:${rootId}/Long.md"]`);
    await entry.waitForExist({ timeout: 30_000 });
    await entry.click();
    // WebDriver answers a script's undefined as null.
    const open = await until(
      "the note's first frame",
      30_000,
      async () =>
        (await browser.execute((): number | null => {
          const shown = performance.getEntriesByName("orvane:note-shown")[0];
          const asked = performance.getEntriesByName("orvane:note-open")[0];
          return shown && asked ? shown.startTime - asked.startTime : null;
        })) ?? undefined,
    );
    await (
      await browser.$(".note-surface .cm-live-preview .cm-content")
    ).waitForExist({ timeout: 10_000 });
    await (await browser.$(".note-surface .cm-content")).click();
    const window = await until("the main window", 15_000, async () =>
      (await xdotool("search", "--onlyvisible", "--name", "^Orvane$").catch(() => ""))
        .split("\n")
        .filter(Boolean)
        .pop(),
    );
    await xdotool("windowactivate", "--sync", window).catch(() =>
      xdotool("windowfocus", "--sync", window),
    );

    // A scroll from top to bottom, half a screen a frame, before any typing.
    await browser.setTimeout({ script: 300_000 });
    const scroll = (await browser.executeAsync(
      (done: (value: { frames: number[]; ids: string[] }) => void) => {
        const scroller = document.querySelector(".note-surface .cm-scroller") as HTMLElement;
        scroller.scrollTop = 0;
        const frames: number[] = [];
        const ids = new Set<string>();
        let last = performance.now();
        const step = () => {
          const now = performance.now();
          frames.push(now - last);
          last = now;
          for (const svg of Array.from(document.querySelectorAll(".cm-lp-diagram svg")))
            ids.add(svg.id);
          if (
            scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 2 ||
            frames.length > 20_000
          ) {
            setTimeout(() => {
              for (const svg of Array.from(document.querySelectorAll(".cm-lp-diagram svg")))
                ids.add(svg.id);
              done({ frames: frames.slice(1), ids: [...ids] });
            }, 1500);
            return;
          }
          scroller.scrollTop += scroller.clientHeight / 2;
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      },
    )) as { frames: number[]; ids: string[] };
    const renders = Math.max(0, ...scroll.ids.map((id) => Number(id.replace("cm-mmd-", "")) || 0));
    const reached = await browser.execute(() => document.querySelectorAll(".cm-lp-diagram").length);

    await goToAnchor(browser);
    const preview = await typeKeys(browser);
    await xdotool("key", "--clearmodifiers", "ctrl+shift+m");
    await until("Markdown source", 10_000, async () =>
      (await browser.execute(() => document.querySelectorAll(".cm-source-view").length)) > 0
        ? true
        : undefined,
    );
    await sleep(500);
    const source = await typeKeys(browser);

    console.log(`open to first paint (live preview)  ${ms(open)}   target < 400 ms`);
    console.log(
      `keystroke median  live preview ${ms(quantile(preview, 0.5))}  source ${ms(quantile(source, 0.5))}  ratio ${(quantile(preview, 0.5) / quantile(source, 0.5)).toFixed(2)}x   targets < 16 ms, <= 2x`,
    );
    console.log(
      `keystroke p95     live preview ${ms(quantile(preview, 0.95))}  source ${ms(quantile(source, 0.95))}`,
    );
    console.log(
      `scroll top to bottom: ${scroll.frames.length} frames, median ${ms(quantile(scroll.frames, 0.5))}, p95 ${ms(quantile(scroll.frames, 0.95))}   target p95 < 33 ms`,
    );
    console.log(
      `diagram renders during the scroll: ${renders} (diagrams in the note: ${counts.diagrams}; drawn at the end: ${reached})`,
    );
  } finally {
    await app.stop();
  }
});
