import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { TestPage } from "./browser";
import { hostileNote, kDrawnNote } from "./live-preview/fixtures";
import { openedFolderNoteAnswers } from "./opened-folder-note";
import { pageSuite } from "./suite";

const suite = pageSuite();
const kFolder = "/home/ada/notes";
const kShots = fileURLToPath(new URL("../../.harness-out/shots/", import.meta.url));

async function openNote(markdown: string, width = 1200): Promise<TestPage> {
  const file = "Plan.md";
  const p = await suite.open("/index.html", {
    windowLabel: "main",
    answers: openedFolderNoteAnswers({ folder: kFolder, file, markdown }),
  });
  await p.page.setViewportSize({ width, height: 900 });
  await p.page.locator(".note-surface .cm-live-preview .cm-content").waitFor();
  return p;
}

const lastWrite = async (p: TestPage) =>
  (await p.calls())
    .filter((c) => c.command === "vault_write" && (c.args as { path: string }).path === "Plan.md")
    .map((c) => (c.args as { markdown: string }).markdown)
    .at(-1);

const shot = async (p: TestPage, name: string) => {
  mkdirSync(kShots, { recursive: true });
  await p.page.screenshot({ path: `${kShots}${name}.png` });
};

describe("live preview in a page", () => {
  it("draws headings, tasks, nested numbers, a table, code and a diagram", async () => {
    const p = await openNote(kDrawnNote);
    const page = p.page;
    await page.locator(".cm-lp-diagram svg").waitFor({ timeout: 60_000 });
    expect(await page.locator(".cm-hline-1").textContent()).toBe("Weekly plan");
    expect(await page.locator(".cm-lp-task").allTextContents()).toEqual(["☐", "☑"]);
    expect(await page.locator(".cm-lp-ordinal").allTextContents()).toEqual(["a.", "i."]);
    expect(await page.locator(".cm-lp-table th").allTextContents()).toEqual([
      "Item",
      "Cost | note",
      "Done",
    ]);
    expect(await page.locator(".cm-lp-table td").first().textContent()).toBe("paper \\*");
    expect(await page.locator(".cm-lp-code pre").textContent()).toBe(
      "const total = 3 + 12;\nconsole.log(total);",
    );
    expect(await page.locator(".cm-lp-code pre .tok-kw").first().textContent()).toBe("const");
    expect(await page.locator(".cm-lp-diagram svg").getAttribute("id")).toMatch(/^cm-mmd-\d+$/);
    await shot(p, "live-preview-drawn");

    // Dark mode redraws the diagram once, with the dark theme.
    const before = await page.locator(".cm-lp-diagram svg").getAttribute("id");
    await page.evaluate(() => document.documentElement.classList.add("dark"));
    await expect.poll(() => page.locator(".cm-lp-diagram svg").getAttribute("id")).not.toBe(before);
    const dark = await page.locator(".cm-lp-diagram svg").getAttribute("id");
    await page.evaluate(() => document.documentElement.classList.add("dark", "other"));
    await page.waitForTimeout(300);
    expect(await page.locator(".cm-lp-diagram svg").getAttribute("id")).toBe(dark);
  }, 45_000);

  it("ticks a task box into the file, and a cell edit rewrites only that table with its escapes", async () => {
    const p = await openNote(kDrawnNote);
    const page = p.page;
    await page.locator(".cm-lp-task").first().click();
    await expect.poll(() => lastWrite(p)).toBe(kDrawnNote.replace("- [ ] write", "- [x] write"));
    await page.locator(".cm-lp-table td").nth(1).click();
    await page.keyboard.type("4");
    await page.keyboard.press("Enter");
    const expected = kDrawnNote
      .replace("- [ ] write", "- [x] write")
      .replace(
        "| Item | Cost \\| note | Done |\n|:-----|-----:|:---:|\n| paper \\* | 3 | no |",
        "| Item | Cost \\| note | Done |\n| :--- | ---: | :---: |\n| paper \\* | 4 | no |",
      );
    await expect.poll(() => lastWrite(p)).toBe(expected);
    // The focus came back to the cell below the edited one.
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe("12");
  });

  it("Tab on the last cell adds a row and the focus follows", async () => {
    const p = await openNote("| a | b |\n|---|---|\n| 1 | 2 |\n\nafter");
    const page = p.page;
    await page.locator(".cm-lp-table td").nth(1).click();
    await page.keyboard.press("Tab");
    await expect
      .poll(() => lastWrite(p))
      .toBe("| a | b |\n| --- | --- |\n| 1 | 2 |\n|  |  |\n\nafter");
    await expect
      .poll(() => page.evaluate(() => document.querySelectorAll(".cm-lp-table tbody tr").length))
      .toBe(2);
    await expect
      .poll(() =>
        page.evaluate(() => {
          const active = document.activeElement;
          const rows = Array.from(document.querySelectorAll(".cm-lp-table tbody tr"));
          return (
            active?.tagName === "TD" &&
            rows[1]?.contains(active) &&
            (active as HTMLTableCellElement).cellIndex
          );
        }),
      )
      .toBe(0);

    // Typing into a cell and leaving the table writes it back; the focus stays where it went.
    await page.keyboard.type("z");
    await page.locator(".cm-line", { hasText: "after" }).click();
    await expect
      .poll(() => lastWrite(p))
      .toBe("| a | b |\n| --- | --- |\n| 1 | 2 |\n| z |  |\n\nafter");
    await page.waitForTimeout(100);
    expect(
      await page.evaluate(() => document.activeElement?.classList.contains("cm-content")),
    ).toBe(true);
  });

  it("the table's four buttons change rows and columns, never the last one, and a column resizes to no less than 40 px", async () => {
    const p = await openNote("| a |\n|:-:|\n| 1 |\n\nafter");
    const page = p.page;
    const button = (title: string) => page.locator(`.cm-lp-table button[title="${title}"]`);
    expect(
      await page
        .locator(".cm-lp-table-buttons button")
        .evaluateAll((b) => b.map((x) => [x.textContent, x.getAttribute("title")])),
    ).toEqual([
      ["+", "Add row below"],
      ["−", "Delete last row"],
      ["+", "Add column"],
      ["−", "Delete last column"],
    ]);
    await button("Delete last row").click();
    await button("Delete last column").click();
    await page.waitForTimeout(600);
    expect(await lastWrite(p)).toBeUndefined();
    await button("Add column").click();
    await expect.poll(() => lastWrite(p)).toBe("| a |  |\n| :---: | --- |\n| 1 |  |\n\nafter");
    await expect
      .poll(() =>
        page.evaluate(
          () =>
            (document.activeElement as HTMLTableCellElement | null)?.tagName +
            String((document.activeElement as HTMLTableCellElement | null)?.cellIndex),
        ),
      )
      .toBe("TH1");
    await button("Add row below").click();
    await expect
      .poll(() => lastWrite(p))
      .toBe("| a |  |\n| :---: | --- |\n| 1 |  |\n|  |  |\n\nafter");
    await button("Delete last row").click();
    await button("Delete last column").click();
    await expect.poll(() => lastWrite(p)).toBe("| a |\n| :---: |\n| 1 |\n\nafter");

    const handle = page.locator(".cm-lp-table th .cm-lp-col-resize").first();
    const box = (await handle.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x - 300, box.y + box.height / 2, { steps: 5 });
    await page.mouse.up();
    const width = await page
      .locator(".cm-lp-table th")
      .first()
      .evaluate((th) => th.getBoundingClientRect().width);
    expect(width).toBeGreaterThanOrEqual(40);
    expect(width).toBeLessThan(42);
  });

  it("table keys: Shift+click and Delete remove whole rows, F2 and Escape leave the text, Backspace empties cells", async () => {
    const p = await openNote("| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n| 5 | 6 |\n\nafter");
    const page = p.page;
    const cells = page.locator(".cm-lp-table td");
    await cells.nth(0).click();
    await page.keyboard.press("F2");
    await page.keyboard.type("changed");
    await page.keyboard.press("Escape");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Shift+ArrowRight");
    await page.keyboard.press("Delete");
    await expect
      .poll(() => lastWrite(p))
      .toBe("| a | b |\n| --- | --- |\n| 1 | 2 |\n| 5 | 6 |\n\nafter");
    await page.locator(".cm-lp-table th").first().click();
    await page.keyboard.press("Shift+ArrowDown");
    await page.keyboard.press("Backspace");
    await expect
      .poll(() => lastWrite(p))
      .toBe("|  | b |\n| --- | --- |\n|  | 2 |\n| 5 | 6 |\n\nafter");
  });

  it("a press on a code block puts the cursor under the pointer, and a drag past 4 px selects", async () => {
    const p = await openNote("above\n\n```js\nlet alpha = 1;\nlet beta = 2;\n```\n\nbelow");
    const page = p.page;
    const pre = page.locator(".cm-lp-code pre");
    const box = (await pre.boundingBox())!;
    // Press on the second code line, then drag to the text below (placed anew once the block shows as text).
    await page.mouse.move(box.x + 14, box.y + box.height - 14);
    await page.mouse.down();
    await page.mouse.move(box.x + 16, box.y + box.height - 14);
    await page.locator(".cm-code-bar").waitFor();
    const below = (await page.locator(".cm-line", { hasText: "below" }).boundingBox())!;
    await page.mouse.move(below.x + 40, below.y + below.height / 2, { steps: 4 });
    await page.mouse.up();
    // Typing replaces the selection: from the start of "let beta" into "below".
    await page.keyboard.type("Z");
    await expect
      .poll(() => lastWrite(p))
      .toMatch(/^above\n\n```js\nlet alpha = 1;\nZ(?:elow|low|ow|w)$/);
  });

  it("ArrowDown over a code block lands on its first inner line, which shows the code and its bar", async () => {
    const p = await openNote("above\n```js\nlet x = 1;\n```\nbelow");
    const page = p.page;
    await page.locator(".cm-lp-code").waitFor();
    await page.locator(".cm-line").first().click();
    await page.keyboard.press("End");
    await page.keyboard.press("ArrowDown");
    await page.locator(".cm-code-bar").waitFor();
    const head = await page.evaluate(() => window.getSelection()?.focusNode?.textContent);
    expect(head).toContain("let x = 1;");
    expect(await page.locator(".cm-code-edit").count()).toBe(3);
    expect(await page.locator(".cm-code-bar select").inputValue()).toBe("js");
    await shot(p, "live-preview-code-revealed");
  });
});

describe("private-use markers", () => {
  it("are hidden and the cursor steps over them whole", async () => {
    const p = await openNote("a\uE200tag\uE201b \uE202c");
    const page = p.page;
    expect(await page.locator(".cm-line").first().textContent()).toBe("ab c");
    await page.locator(".cm-line").first().click();
    await page.keyboard.press("End");
    // c, the lone marker, the space, b, then the whole run at once.
    for (let i = 0; i < 5; i++) await page.keyboard.press("ArrowLeft");
    await page.keyboard.type("X");
    await expect.poll(() => lastWrite(p)).toBe("aX\uE200tag\uE201b \uE202c");
  });
});

describe("a hostile note", () => {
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

  it("runs nothing and fetches nothing, in the text, the table or the diagram", async () => {
    const p = await openNote(hostileNote(origin));
    const page = p.page;
    await page.locator(".cm-lp-diagram svg").first().waitFor({ timeout: 60_000 });
    await expect
      .poll(() => page.locator(".cm-lp-diagram svg, .cm-lp-diagram-error").count(), {
        timeout: 60_000,
      })
      .toBe(3);
    // The diagram with the loading labels is drawn, its labels as text.
    expect(await page.locator(".cm-lp-diagram").nth(2).locator("svg").count()).toBe(1);
    expect(await page.locator(".cm-lp-diagram").nth(2).textContent()).toMatch(
      /label.*picture.*styled|label.*styled.*picture/s,
    );
    const hrefs = await page.evaluate(() =>
      Array.from(document.querySelectorAll(".cm-lp-diagram svg *"))
        .flatMap((e) =>
          Array.from(e.attributes)
            .filter((a) => /href|src/i.test(a.name) || a.name.startsWith("on"))
            .map((a) => `${a.name}=${a.value}`),
        )
        .filter((a) => !/=#/.test(a)),
    );
    expect(hrefs).toEqual([]);
    expect(
      await page.evaluate(() =>
        Array.from(document.querySelectorAll(".cm-lp-diagram style")).some((s) =>
          /@import|127\.0\.0\.1/.test(s.textContent ?? ""),
        ),
      ),
    ).toBe(false);
    await shot(p, "live-preview-hostile-diagram");
    await page.locator(".cm-lp-table a").click();
    await page
      .locator(".cm-lp-diagram svg .node")
      .first()
      .click()
      .catch(() => undefined);
    await page.waitForTimeout(500);
    expect(await page.evaluate(() => (window as { __pwned?: string }).__pwned ?? null)).toBeNull();
    expect(await page.locator(".cm-lp-table a").getAttribute("href")).toBeNull();
    const found = await page.evaluate(() =>
      Array.from(
        document.querySelectorAll(
          ".cm-content script, .cm-content img:not(.cm-widgetBuffer), .cm-content iframe, .cm-content image, .cm-content [onerror], .cm-content [onclick]",
        ),
      ).map((e) => e.outerHTML.slice(0, 200)),
    );
    expect(found).toEqual([]);
    expect(requests).toEqual([]);
    expect(page.url()).toMatch(/\/index\.html$/);
    await shot(p, "live-preview-hostile");
  }, 45_000);
});
