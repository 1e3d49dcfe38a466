import { describe, expect, it } from "vitest";
import type { TestPage } from "./browser";
import { openedFolderNoteAnswers } from "./opened-folder-note";
import { pageSuite } from "./suite";

const suite = pageSuite();

const kFolder = "/home/ada/notes";
const listed = (path: string, modified: number) => ({
  path,
  title: path.replace(/\.md$/, ""),
  modified,
  size: 20,
  ignored: false,
});

/** index.html in the window main over a folder of two notes, the first handed over at start. */
async function folderOfTwo(): Promise<TestPage> {
  const p = await suite.open("/index.html", {
    windowLabel: "main",
    answers: {
      ...openedFolderNoteAnswers({
        folder: kFolder,
        file: "Alpha.md",
        markdown: "# Alpha\n\ntext",
        listed: [listed("Alpha.md", 2000), listed("Beta.md", 1000)],
      }),
      open_in_new_window: { value: null },
    },
  });
  await p.page.locator(".note-surface .cm-content").waitFor();
  return p;
}

const tabTitles = (p: TestPage) =>
  p.page.locator("[role=tablist][aria-label='Open notes'] [role=tab] .tab-title").allTextContents();

/** Presses on the tab named `title` and moves the pointer in steps to (x, y), then releases. */
async function dragTab(
  p: TestPage,
  title: string,
  to: (bar: { x: number; y: number; width: number; height: number }) => { x: number; y: number },
) {
  const tab = p.page.getByRole("tab", { name: title });
  const box = (await tab.boundingBox())!;
  const bar = (await p.page.getByRole("tablist", { name: "Open notes" }).boundingBox())!;
  const target = to(bar);
  await p.page.mouse.move(box.x + 12, box.y + box.height / 2);
  await p.page.mouse.down();
  await p.page.mouse.move(target.x, target.y, { steps: 12 });
  return {
    hint: () => p.page.getByText("Release to open in a new window").isVisible(),
    release: () => p.page.mouse.up(),
  };
}

describe("note tabs in a folder root", () => {
  it("a tab dragged over another's left half goes before it; dropped far below the bar it opens in a new window and leaves", async () => {
    const p = await folderOfTwo();
    // A Ctrl-click on the second note opens it in a tab of its own beside the first.
    const beta = p.page.locator("nav[aria-label='Notes'] [data-doc-id$='/Beta.md']");
    await beta.waitFor();
    await beta.click({ modifiers: ["Control"] });
    await expect.poll(() => tabTitles(p)).toEqual(["Alpha", "Beta"]);

    // Beta over Alpha's right half stays after it; over its left half it goes before it.
    const alphaBox = (await p.page.getByRole("tab", { name: "Alpha" }).boundingBox())!;
    const stay = await dragTab(p, "Beta", () => ({
      x: alphaBox.x + alphaBox.width - 4,
      y: alphaBox.y + alphaBox.height / 2,
    }));
    await stay.release();
    expect(await tabTitles(p)).toEqual(["Alpha", "Beta"]);
    const reorder = await dragTab(p, "Beta", () => ({
      x: alphaBox.x + 4,
      y: alphaBox.y + alphaBox.height / 2,
    }));
    await expect.poll(() => tabTitles(p)).toEqual(["Beta", "Alpha"]);
    expect(await reorder.hint()).toBe(false);
    await reorder.release();
    expect(await tabTitles(p)).toEqual(["Beta", "Alpha"]);
    expect((await p.commands()).filter((c) => c === "open_in_new_window")).toEqual([]);

    // Alpha dragged 120 px below the bar: the hint shows while held; on release the note opens in
    // a new window by its absolute path and its tab leaves this one.
    const tearOff = await dragTab(p, "Alpha", (bar) => ({
      x: bar.x + 200,
      y: bar.y + bar.height + 120,
    }));
    await expect.poll(() => tearOff.hint()).toBe(true);
    await tearOff.release();
    await expect
      .poll(async () =>
        (await p.calls()).filter((c) => c.command === "open_in_new_window").map((c) => c.args),
      )
      .toEqual([{ path: `${kFolder}/Alpha.md` }]);
    await expect.poll(() => p.page.getByRole("tab", { name: "Alpha" }).count()).toBe(0);
    expect(await p.page.getByText("Release to open in a new window").count()).toBe(0);
  });
});
