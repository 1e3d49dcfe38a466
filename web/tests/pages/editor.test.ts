import { describe, expect, it } from "vitest";
import type { PageOptions, TestPage } from "./browser";
import { openedFolderNoteAnswers } from "./opened-folder-note";
import { pageSuite } from "./suite";

const suite = pageSuite();

const kFolder = "/home/ada/notes";
type TestAnswers = PageOptions["answers"];

/**
 * index.html in the window main, handed the note `Plan.md` of a folder at start. These tests
 * read the note's text from the editor's lines, so they run in Markdown source, where the lines
 * show the text as it stands; live preview has its own suite.
 */
async function openNote(
  markdown: string,
  options: { width?: number; file?: string; answers?: TestAnswers; livePreview?: boolean } = {},
): Promise<TestPage> {
  const file = options.file ?? "Plan.md";
  const p = await suite.open("/index.html", {
    windowLabel: "main",
    answers: {
      ...openedFolderNoteAnswers({ folder: kFolder, file, markdown }),
      ...options.answers,
    },
  });
  if (options.width) await p.page.setViewportSize({ width: options.width, height: 800 });
  await p.page.locator(".note-surface .cm-content").waitFor();
  if (
    !options.livePreview &&
    (await p.page.locator(".note-surface .cm-source-view").count()) === 0
  ) {
    await p.emit("orvane4:menu", "toggle-source");
    await p.page.locator(".note-surface .cm-source-view").waitFor();
  }
  await p.page.waitForFunction(
    (text) =>
      document.querySelector(".cm-content")?.textContent?.includes(text.split("\n")[0] ?? "") ??
      false,
    markdown,
  );
  return p;
}

const noteWrites = async (p: TestPage) =>
  (await p.calls())
    .filter(
      (c) =>
        c.command === "vault_write" && (c.args as { path: string }).path !== ".orvane4/root.json",
    )
    .map((c) => c.args as { path: string; markdown: string; expectedMtime: number | null });

const editorText = (p: TestPage) =>
  p.page.evaluate(() =>
    Array.from(document.querySelectorAll(".cm-line"))
      .map((l) => l.textContent)
      .join("\n"),
  );

describe("the note surface in a browser page", () => {
  it("opens the handed-over note, saves typed text once with the last-seen time, and never writes an unedited note", async () => {
    const p = await openNote("# Plan\n\nfirst");
    await p.page.waitForTimeout(600);
    expect(await noteWrites(p)).toEqual([]);
    await p.page.locator(".cm-content").click();
    await p.page.keyboard.press("Control+End");
    await p.page.keyboard.type(" and more");
    await p.page.waitForFunction(() =>
      document.querySelector(".cm-content")?.textContent?.includes("and more"),
    );
    await expect
      .poll(() => noteWrites(p))
      .toEqual([
        {
          vault: kFolder,
          path: "Plan.md",
          markdown: "# Plan\n\nfirst and more",
          expectedMtime: 1000,
        },
      ]);
  });

  it("answers the keys: bold, heading, list continuation, Tab kept in the editor", async () => {
    const p = await openNote("start");
    const page = p.page;
    await page.locator(".cm-content").click();
    await page.keyboard.press("Control+End");
    await page.keyboard.press("Shift+Home");
    await page.keyboard.press("Control+b");
    expect(await editorText(p)).toBe("**start**");
    await page.keyboard.press("Control+Shift+Digit2");
    expect(await editorText(p)).toBe("## **start**");
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await page.keyboard.type("- one");
    await page.keyboard.press("Enter");
    await page.keyboard.type("two");
    await page.keyboard.press("Tab");
    expect(await editorText(p)).toBe("## **start**\n- one\n    - two");
    const focused = await page.evaluate(() =>
      document.activeElement?.classList.contains("cm-content"),
    );
    expect(focused).toBe(true);
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    expect(await editorText(p)).toBe("## **start**\n- one\n    - two\n    ");
  });

  it("runs fmt ids from the native menu once each", async () => {
    const p = await openNote("word");
    await p.page.locator(".cm-content").click();
    await p.page.keyboard.press("Control+a");
    await p.emit("orvane4:menu", "fmt:bold");
    await expect.poll(() => editorText(p)).toBe("**word**");
    await p.emit("orvane4:menu", "fmt:h1");
    await expect.poll(() => editorText(p)).toBe("# **word**");
    await p.emit("orvane4:menu", "save");
    await expect
      .poll(() => p.page.locator(".note-surface [role='status']").textContent())
      .toBe("Saved");
    expect((await noteWrites(p)).map((w) => w.markdown)).toEqual(["# **word**"]);
  });

  it("places the cursor from a click in the side margin", async () => {
    const p = await openNote("first line\nsecond line");
    const line = p.page.locator(".cm-line").nth(1);
    const box = (await line.boundingBox())!;
    const scroller = (await p.page.locator(".cm-scroller").boundingBox())!;
    await p.page.mouse.click(scroller.x + 5, box.y + box.height / 2);
    await p.page.keyboard.type("X");
    expect(await editorText(p)).toBe("first line\nXsecond line");
  });

  it("inserts a table from the dialog, clamping typed sizes, also from a /table line", async () => {
    const p = await openNote("intro");
    const page = p.page;
    await page.locator(".cm-content").click();
    await page.keyboard.press("Control+End");
    await page.keyboard.press("Enter");
    await page.keyboard.type("/TABLE");
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog", { name: "Insert Table" });
    await dialog.waitFor();
    await dialog.getByLabel("Columns").fill("99");
    await dialog.getByLabel("Rows").fill("abc");
    await dialog.getByRole("button", { name: "OK" }).click();
    await dialog.waitFor({ state: "detached" });
    const cols = Array.from({ length: 12 }, (_, i) => `Col ${i + 1}`).join(" | ");
    expect(await editorText(p)).toBe(
      `intro\n\n| ${cols} |\n| ${Array(12).fill("---").join(" | ")} |\n|${"    |".repeat(12)}\n`,
    );

    // The values stay; Escape closes without inserting.
    await page.keyboard.press("Control+Alt+t");
    await dialog.waitFor();
    await expect(dialog.getByLabel("Columns").inputValue()).resolves.toBe("12");
    await expect(dialog.getByLabel("Rows").inputValue()).resolves.toBe("2");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
  });

  it("finds in the note from the selection, steps with Enter and closes with Escape", async () => {
    const p = await openNote(
      [
        "alpha beta",
        ...Array.from({ length: 80 }, (_, i) => `line ${i}`),
        "beta again",
        "beta end",
      ].join("\n"),
    );
    const page = p.page;
    await page.locator(".cm-content").click();
    await page.keyboard.press("Control+Home");
    await page.keyboard.press("Control+ArrowRight");
    await page.keyboard.press("Control+Shift+ArrowRight");
    await p.emit("orvane4:menu", "find-note");
    const input = page.getByRole("searchbox", { name: "Find in note" });
    await input.waitFor();
    await expect.poll(() => input.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await input.inputValue()).toBe(" beta");
    await input.fill("BETA");
    expect(await page.locator(".cm-searchMatch").count()).toBeGreaterThanOrEqual(3);
    await input.press("Enter");
    const selected = () => page.locator(".cm-searchMatch-selected").allTextContents();
    await expect.poll(selected).toEqual(["beta"]);
    const matchTop = await page
      .locator(".cm-searchMatch-selected")
      .evaluate((el) => el.getBoundingClientRect().top);
    expect(matchTop).toBeGreaterThan(0);
    await input.press("Escape");
    await input.waitFor({ state: "detached" });
    expect(await page.locator(".cm-searchMatch").count()).toBe(0);
    expect(
      await page.evaluate(() => document.activeElement?.classList.contains("cm-content")),
    ).toBe(true);
  });

  it.each([
    [1279, true],
    [1281, false],
  ])(
    "shows the formatting bar at %i px: %s, and its buttons keep the focus",
    async (width, shown) => {
      const p = await openNote("text", { width });
      const bar = p.page.getByRole("toolbar", { name: "Formatting" });
      if (!shown) {
        await p.page.waitForTimeout(200);
        expect(await bar.count()).toBe(0);
        return;
      }
      await bar.waitFor();
      const titles = await bar
        .locator("button")
        .evaluateAll((buttons) => buttons.map((b) => b.getAttribute("title")));
      expect(titles).toEqual([
        "Heading 1",
        "Heading 2",
        "Bold",
        "Italic",
        "Bulleted list",
        "Numbered list",
        "To-do list",
        "Quote",
        "Code",
        "Link",
        "Table",
        "Divider",
        "Hide formatting bar",
      ]);
      await p.page.locator(".cm-content").click();
      await p.page.keyboard.press("Control+a");
      await bar.getByTitle("Heading 1").click();
      expect(await editorText(p)).toBe("# text");
      expect(
        await p.page.evaluate(() => document.activeElement?.classList.contains("cm-content")),
      ).toBe(true);
      await bar.getByTitle("Hide formatting bar").click();
      await bar.waitFor({ state: "detached" });
    },
  );

  it("pastes plain text after Ctrl+Shift+V, with CRLF turned into line breaks", async () => {
    const p = await openNote("x");
    const page = p.page;
    await page.locator(".cm-content").click();
    await page.keyboard.press("Control+End");
    await page.keyboard.press("Control+Shift+v");
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", "a\r\nb");
      data.setData("text/html", "<b>a</b><br>b");
      document
        .querySelector(".cm-content")!
        .dispatchEvent(
          new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }),
        );
    });
    expect(await editorText(p)).toBe("xa\nb");
  });

  it("pastes hostile HTML into an empty note without running it, as a new note from the tree", async () => {
    const pasted = "![](x)\n\n# Pasted\n";
    const p = await openNote("", {
      file: "Untitled.md",
      answers: {
        vault_new: { value: "Pasted.md" },
        vault_delete: { value: null },
        // The window reads the new note through its folder store, as it reads every note it opens.
        vault_read: [
          { error: "No such file or directory (os error 2)" },
          { value: { path: "Untitled.md", markdown: "", modified: 1000 } },
          { value: { path: "Untitled.md", markdown: "", modified: 1000 } },
          { value: { path: "Pasted.md", markdown: pasted, modified: 2000 } },
        ],
      },
    });
    await p.page.evaluate(() => {
      const data = new DataTransfer();
      data.setData(
        "text/html",
        '<img src="x" onerror="window.__ran=1"><script>window.__ran=2</script><h3>Pasted</h3>',
      );
      data.setData("text/plain", "Pasted");
      document
        .querySelector(".cm-content")!
        .dispatchEvent(
          new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }),
        );
    });
    await expect.poll(async () => (await p.commands()).includes("vault_delete")).toBe(true);
    const calls = (await p.calls())
      .filter((c) => ["vault_new", "vault_write", "vault_delete"].includes(c.command))
      .slice(-3);
    expect(calls.map((c) => [c.command, c.args])).toEqual([
      // The image is Markdown text now: nothing loaded it, and its handler is gone.
      ["vault_new", { vault: kFolder, suggestedTitle: "![](x)" }],
      [
        "vault_write",
        {
          vault: kFolder,
          path: "Pasted.md",
          markdown: "![](x)\n\n# Pasted\n",
          expectedMtime: null,
        },
      ],
      ["vault_delete", { vault: kFolder, path: "Untitled.md" }],
    ]);
    await expect.poll(() => editorText(p)).toBe("![](x)\n\n# Pasted\n");
    expect(
      await p.page.evaluate(() => (window as unknown as { __ran?: number }).__ran),
    ).toBeUndefined();
    expect(await p.page.locator("img[src=x]").count()).toBe(0);
  });

  it("formats a data file from its File action, and shows where JSON goes wrong", async () => {
    const p = await openNote('{"big":12345678901234567890,"f":1.0}\n', { file: "data.json" });
    const page = p.page;
    await expect(page.getByLabel("File action").inputValue()).resolves.toBe("format");
    await page.locator(".file-action").getByRole("button", { name: "Format" }).click();
    const formatted = '{\n  "big": 12345678901234567890,\n  "f": 1.0\n}\n';
    await expect
      .poll(() => noteWrites(p))
      .toEqual([{ vault: kFolder, path: "data.json", markdown: formatted, expectedMtime: 1000 }]);

    await page.locator(".cm-content").click();
    await page.keyboard.press("Control+a");
    await page.keyboard.type('{"a":}');
    await page.locator(".file-action").getByRole("button", { name: "Format" }).click();
    await expect(page.locator(".note-surface [role='status']").textContent()).resolves.toBe("1:6");
    await page.getByLabel("File action").selectOption("keep");
    await expect(
      page.locator(".file-action").getByRole("button", { name: "Format" }).isDisabled(),
    ).resolves.toBe(true);
  });

  it("says a code file is kept as it is", async () => {
    const p = await openNote("const a = 1;\n", { file: "tool.js" });
    await expect(p.page.locator(".file-action").textContent()).resolves.toBe("Keep original");
  });

  it("opens web links with Ctrl-click through shell open, and nothing for a relative target", async () => {
    const p = await openNote("see [docs](https://example.com/x) and [rel](plan.md)", {
      answers: { "plugin:shell|open": { value: null } },
    });
    const clickOn = async (text: string, ctrl: boolean) => {
      const box = await p.page.evaluate((needle) => {
        const walker = document.createTreeWalker(
          document.querySelector(".cm-content")!,
          NodeFilter.SHOW_TEXT,
        );
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const at = node.textContent!.indexOf(needle);
          if (at < 0) continue;
          const range = document.createRange();
          range.setStart(node, at + 1);
          range.setEnd(node, at + 2);
          const rect = range.getBoundingClientRect();
          return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
        }
        return null;
      }, text);
      if (!box) throw new Error(`no text ${text}`);
      if (ctrl) await p.page.keyboard.down("Control");
      await p.page.mouse.click(box.x, box.y);
      if (ctrl) await p.page.keyboard.up("Control");
    };
    await clickOn("example.com", false);
    await clickOn("plan.md", true);
    await clickOn("example.com", true);
    await expect
      .poll(async () =>
        (await p.calls()).filter((c) => c.command === "plugin:shell|open").map((c) => c.args),
      )
      .toEqual([{ path: "https://example.com/x" }]);
  });

  it("switches the source view, stores it and names the mode", async () => {
    const p = await openNote("text", { livePreview: true });
    await p.emit("orvane4:menu", "toggle-source");
    await expect
      .poll(() => p.page.locator(".note-surface [role='status']").textContent())
      .toBe("Markdown source");
    expect(await p.page.evaluate(() => localStorage.getItem("orvane4:source-view"))).toBe("1");
    expect(await p.page.locator(".cm-editor.cm-source-view").count()).toBe(1);
    await p.emit("orvane4:menu", "toggle-source");
    await expect
      .poll(() => p.page.locator(".note-surface [role='status']").textContent())
      .toBe("Live preview");
    expect(await p.page.evaluate(() => localStorage.getItem("orvane4:source-view"))).toBe("0");
  });

  it("floats the selection toolbar over a selection and wraps it", async () => {
    const p = await openNote("one two three");
    await p.page.locator(".cm-line").dblclick();
    const bar = p.page.getByRole("toolbar", { name: "Selection" });
    await bar.waitFor();
    expect(
      await bar
        .locator("button")
        .evaluateAll((buttons) => buttons.map((b) => [b.textContent, b.getAttribute("title")])),
    ).toEqual([
      ["B", "Bold"],
      ["I", "Italic"],
      ["<>", "Code"],
      ["Link", "Link"],
    ]);
    await bar.getByTitle("Bold").click();
    await expect
      .poll(() => editorText(p))
      .toMatch(/^(\*\*one\*\* two three|one \*\*two\*\* three|one two \*\*three\*\*)$/);
    await p.page.keyboard.press("ArrowRight");
    await bar.waitFor({ state: "detached" });
  });
});
