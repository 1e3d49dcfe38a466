import { randomUUID } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { hostileNote, kDrawnNote } from "../pages/live-preview/fixtures";
import {
  startApp,
  until,
  type Browser,
  type RunningApp,
  clickWhenUsable,
  waitFor,
  whenPresent,
  watchQuietly,
  kUserWaitMs,
} from "./harness";
import { recordingBrowser } from "./recording-browser";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

/** A folder root holding `notes`, registered before the window starts, so no chooser is needed. */
async function startWith(
  notes: Record<string, string>,
  home?: string,
): Promise<{ running: RunningApp; folder: string; rootId: string }> {
  const folder = mkdtempSync(join(tmpdir(), "orvane-preview-"));
  for (const [name, text] of Object.entries(notes)) writeFileSync(join(folder, name), text);
  const rootId = randomUUID();
  mkdirSync(join(folder, ".orvane4"));
  writeFileSync(
    join(folder, ".orvane4/root.json"),
    JSON.stringify({ rootId, createdAt: Date.now() }),
  );
  const running = await startApp(home ? { home } : {});
  const { browser } = running;
  const roots = JSON.stringify([
    { id: rootId, path: folder, name: "Notes", sync: false, state: "local" },
  ]);
  await browser.execute((text) => localStorage.setItem("orvane4:roots", text), roots);
  await browser.refresh();
  await waitFor(
    "the shell's start",
    async () =>
      (await browser.execute(() =>
        document.querySelector("main.app-shell")?.getAttribute("data-start"),
      )) === "normal",
  );
  return { running, folder, rootId };
}

async function open(browser: Browser, rootId: string, name: string) {
  const entry = await browser.$(`nav[aria-label='Notes'] [data-doc-id="fr:${rootId}/${name}"]`);
  await whenPresent(
    browser,
    `nav[aria-label='Notes'] [data-doc-id="fr:${rootId}/${name}"]`,
    () => entry,
  );
  await clickWhenUsable(
    browser,
    `nav[aria-label='Notes'] [data-doc-id="fr:${rootId}/${name}"]`,
    () => entry,
  );
  await whenPresent(
    browser,
    ".note-surface .cm-live-preview .cm-content",
    ".note-surface .cm-live-preview .cm-content",
  );
}

/** The middle of the second character of the first text in `within` that holds `needle`. */
async function pointOn(
  browser: Browser,
  within: string,
  needle: string,
): Promise<{ x: number; y: number }> {
  return until(
    `the text "${needle}"`,
    kUserWaitMs,
    async () =>
      (await browser.execute(
        (selector, text) => {
          const root = document.querySelector(selector);
          if (!root) return undefined;
          const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
          for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            const at = node.textContent!.indexOf(text);
            if (at < 0) continue;
            const range = document.createRange();
            range.setStart(node, at + 1);
            range.setEnd(node, at + 2);
            const box = range.getBoundingClientRect();
            return {
              x: Math.round(box.left + box.width / 2),
              y: Math.round(box.top + box.height / 2),
            };
          }
          return null;
        },
        within,
        needle,
      )) ?? undefined,
  );
}

/** A click there, with Control held when `control`. */
async function clickAt(browser: Browser, at: { x: number; y: number }, control = false) {
  const pointer = browser
    .action("pointer")
    .move({ x: at.x, y: at.y, origin: "viewport" })
    .down()
    .up();
  if (!control) return pointer.perform();
  await browser.actions([
    browser.action("key").down("\uE009").pause(0).pause(0).pause(0).up("\uE009"),
    pointer,
  ]);
}

const count = (browser: Browser, selector: string) =>
  browser.execute((s) => document.querySelectorAll(s).length, selector);
const texts = (browser: Browser, selector: string) =>
  browser.execute(
    (s) => Array.from(document.querySelectorAll(s)).map((e) => e.textContent ?? ""),
    selector,
  );

describe("live preview in the real application", () => {
  it("draws a note, ticks a task into the file, edits one table cell, reveals code and redraws the diagram for dark mode", async () => {
    const started = await startWith({ "Plan.md": kDrawnNote });
    app = started.running;
    const { browser } = app;
    const file = join(started.folder, "Plan.md");
    await open(browser, started.rootId, "Plan.md");
    await until("the diagram", kUserWaitMs, async () =>
      (await count(browser, ".cm-lp-diagram svg")) > 0 ? true : undefined,
    );
    expect(await texts(browser, ".cm-hline-1")).toEqual(["Weekly plan"]);
    expect(await texts(browser, ".cm-lp-task")).toEqual(["☐", "☑"]);
    expect(await texts(browser, ".cm-lp-ordinal")).toEqual(["a.", "i."]);
    expect(await texts(browser, ".cm-lp-table th")).toEqual(["Item", "Cost | note", "Done"]);
    expect(await count(browser, ".cm-lp-code pre .tok-kw")).toBeGreaterThan(0);
    await app.screenshot("live-preview-drawn");

    await clickWhenUsable(browser, ".cm-lp-task", ".cm-lp-task");
    await until("the ticked task on disk", kUserWaitMs, () =>
      readFileSync(file, "utf8").includes("- [x] write the report") ? true : undefined,
    );
    expect(readFileSync(file, "utf8")).toBe(kDrawnNote.replace("- [ ] write", "- [x] write"));

    // One cell edited: only the table's lines change, and its escapes stay as they were.
    await clickWhenUsable(
      browser,
      "the table's fifth cell",
      () => browser.$$(".cm-lp-table td")[4]!,
    );
    await browser.keys(["1", "3", "Tab"]);
    const expected = kDrawnNote
      .replace("- [ ] write", "- [x] write")
      .replace(
        "| Item | Cost \\| note | Done |\n|:-----|-----:|:---:|\n| paper \\* | 3 | no |\n| ink \\\\ | 12 | yes |",
        "| Item | Cost \\| note | Done |\n| :--- | ---: | :---: |\n| paper \\* | 3 | no |\n| ink \\\\ | 13 | yes |",
      );
    await until("the cell edit on disk", kUserWaitMs, () =>
      readFileSync(file, "utf8") === expected ? true : undefined,
    );
    // Tab moved the focus on to the next cell of the redrawn table.
    await until("the focus on the next cell", kUserWaitMs, async () =>
      (await browser.execute(() => document.activeElement?.textContent)) === "yes"
        ? true
        : undefined,
    );

    // The cursor in the code block shows its text and the code bar.
    await clickWhenUsable(browser, ".cm-lp-code pre", ".cm-lp-code pre");
    await until("the code as text", kUserWaitMs, async () =>
      (await count(browser, ".cm-code-bar")) === 1 ? true : undefined,
    );
    expect(await count(browser, ".cm-code-edit")).toBe(4);
    expect(
      await browser.execute(
        () => (document.querySelector(".cm-code-bar select") as HTMLSelectElement).value,
      ),
    ).toBe("ts");
    await app.screenshot("live-preview-code");

    const before = await browser.execute(
      () => document.querySelector(".cm-lp-diagram svg")?.id ?? "",
    );
    await browser.execute(() => document.documentElement.classList.add("dark"));
    await until("the dark diagram", kUserWaitMs, async () => {
      const id = await browser.execute(
        () => document.querySelector(".cm-lp-diagram svg")?.id ?? "",
      );
      return id && id !== before ? true : undefined;
    });
    await app.screenshot("live-preview-dark-diagram");
  });
});

describe("outside links in the real application", () => {
  it("Ctrl-click opens a link from its text and from its revealed target, as an autolink opens", async () => {
    const desktop = recordingBrowser();
    const note =
      "# Links\n\nRead the handbook [the docs](https://docs.example/guide) first.\n\nOr <https://auto.example/start>.\n";
    const started = await startWith({ "Links.md": note }, desktop.home);
    app = started.running;
    const { browser } = app;
    await open(browser, started.rootId, "Links.md");
    const opened = (n: number) =>
      until(`${n} addresses opened`, kUserWaitMs, () =>
        desktop.opened().length >= n ? desktop.opened() : undefined,
      );

    await clickAt(browser, await pointOn(browser, ".cm-content", "the docs"), true);
    expect(await opened(1)).toEqual(["https://docs.example/guide"]);

    // A plain click in the link shows its target; Ctrl-click on the target opens it. The click is
    // away from the first one, which it would otherwise join as a double-click selecting a word.
    await clickAt(browser, await pointOn(browser, ".cm-content", "docs"));
    await pointOn(browser, ".cm-content", "docs.example/guide");
    await app.screenshot("live-preview-link-revealed");
    await clickAt(browser, await pointOn(browser, ".cm-content", "docs.example/guide"), true);
    expect(await opened(2)).toEqual(["https://docs.example/guide", "https://docs.example/guide"]);

    await clickAt(browser, await pointOn(browser, ".cm-content", "auto.example"), true);
    expect(await opened(3)).toEqual([
      "https://docs.example/guide",
      "https://docs.example/guide",
      "https://auto.example/start",
    ]);
    expect(readFileSync(join(started.folder, "Links.md"), "utf8")).toBe(note);
  });

  it("a click on a table cell's link selects the cell, whose keys then work; Ctrl-click opens the whole address", async () => {
    const desktop = recordingBrowser();
    const address = "https://en.example/wiki/A_(b)";
    const note = `# Sites\n\n| Site | Note |\n|---|---|\n| [Wiki](${address}) | x |\n`;
    const started = await startWith({ "Sites.md": note }, desktop.home);
    app = started.running;
    const { browser } = app;
    const file = join(started.folder, "Sites.md");
    await open(browser, started.rootId, "Sites.md");
    await whenPresent(browser, ".cm-lp-table td a", ".cm-lp-table td a");
    // The link is one piece, its address whole.
    expect(await texts(browser, ".cm-lp-table td")).toEqual(["Wiki", "x"]);
    expect(
      await browser.execute(() =>
        Array.from(document.querySelectorAll(".cm-lp-table td a"), (a) => a.getAttribute("href")),
      ),
    ).toEqual([address]);
    await app.screenshot("live-preview-cell-link");

    await clickAt(browser, await pointOn(browser, ".cm-lp-table td a", "Wiki"));
    await until("the link's cell selected", kUserWaitMs, async () =>
      (await browser.execute(
        () =>
          document.activeElement?.matches("td.cm-lp-cell-selected") &&
          document.activeElement.textContent === "Wiki",
      ))
        ? true
        : undefined,
    );
    // Enter edits the cell, Tab commits it and moves on, Delete empties the next cell.
    await browser.keys(["Enter"]);
    await until("the cell in editing", kUserWaitMs, async () =>
      (await count(browser, "td.cm-lp-cell-editing")) === 1 ? true : undefined,
    );
    await browser.keys([..." more", "Tab"]);
    await until("the next cell selected", kUserWaitMs, async () =>
      (await browser.execute(() => document.activeElement?.textContent)) === "x" ? true : undefined,
    );
    await browser.keys(["Delete"]);
    const expected = `# Sites\n\n| Site | Note |\n| --- | --- |\n| [Wiki](${address}) more |  |\n`;
    await until("the cell edits on disk", kUserWaitMs, () =>
      readFileSync(file, "utf8") === expected ? true : undefined,
    );

    // Only a Ctrl-click opens the link; the plain click before opened nothing.
    await clickAt(browser, await pointOn(browser, ".cm-lp-table td a", "Wiki"), true);
    expect(
      await until("the address opened", kUserWaitMs, () =>
        desktop.opened().length > 0 ? desktop.opened() : undefined,
      ),
    ).toEqual([address]);
    expect(readFileSync(file, "utf8")).toBe(expected);
  });
});

describe("a hostile note in the real application", () => {
  let server: Server;
  let origin = "";
  const requests: string[] = [];
  beforeAll(async () => {
    server = createServer((request, response) => {
      requests.push(request.url ?? "");
      response.writeHead(404).end();
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

  it("runs nothing and fetches nothing", async () => {
    const started = await startWith({ "Hostile.md": hostileNote(origin) });
    app = started.running;
    const { browser } = app;
    await open(browser, started.rootId, "Hostile.md");
    await until("the diagrams", 60_000, async () =>
      (await count(browser, ".cm-lp-diagram svg, .cm-lp-diagram-error")) === 3 ? true : undefined,
    );
    // The diagram whose labels would load is drawn, its labels as text.
    expect(
      await browser.execute(
        () =>
          document.querySelectorAll(".cm-lp-diagram")[2]?.querySelector("svg")?.textContent ?? "",
      ),
    ).toMatch(/label.*picture.*styled|label.*styled.*picture/s);
    await clickWhenUsable(browser, ".cm-lp-table a", ".cm-lp-table a");
    await watchQuietly();
    expect(
      await browser.execute(() => (window as { __pwned?: string }).__pwned ?? null),
    ).toBeNull();
    expect(await browser.execute(() => location.pathname)).toMatch(/index\.html$|\/$/);
    expect(requests).toEqual([]);
    await app.screenshot("live-preview-hostile");
  });
});
