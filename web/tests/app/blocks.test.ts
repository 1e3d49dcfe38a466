// The desktop shell never loads the block editor: a note opens in the Markdown editor, and none
// of the block editor's files (BlockNote, TipTap, ProseMirror, Mantine) is fetched by the page.

import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { blockEditorFiles } from "../pages/blocks/block-files";
import { connectFromSheet } from "./connect-sheet";
import {
  startApp,
  type RunningApp,
  clickWhenUsable,
  waitFor,
  whenPresent,
  watchQuietly,
} from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

describe("the block editor in the desktop shell", () => {
  it("is never loaded: a note opens in the Markdown editor and no block editor file is fetched", async () => {
    const files = blockEditorFiles();
    expect(files.length).toBeGreaterThan(0);
    const folder = mkdtempSync(join(tmpdir(), "orvane-blocks-"));
    writeFileSync(join(folder, "Plan.md"), "# Plan\n\nfirst line\n");
    app = await startApp();
    const { browser } = app;
    await whenPresent(browser, "nav[aria-label='Note roots']", "nav[aria-label='Note roots']");
    await clickWhenUsable(
      browser,
      "nav[aria-label='Note roots'] button[aria-haspopup='menu']",
      "nav[aria-label='Note roots'] button[aria-haspopup='menu']",
    );
    await clickWhenUsable(
      browser,
      "//*[@role='menuitem' and normalize-space()='Add folder…']",
      "//*[@role='menuitem' and normalize-space()='Add folder…']",
    );
    await app.chooseFolder(folder);
    await connectFromSheet(app);
    const entry = await browser.$(`nav[aria-label='Notes'] [data-doc-id$="/Plan.md"]`);
    await whenPresent(browser, `nav[aria-label='Notes'] [data-doc-id$="/Plan.md"]`, () => entry);
    await clickWhenUsable(
      browser,
      `nav[aria-label='Notes'] [data-doc-id$="/Plan.md"]`,
      () => entry,
    );
    await waitFor("the note's text in the editor", async () =>
      browser.execute(() =>
        (document.querySelector(".note-surface .cm-content")?.textContent ?? "").includes(
          "first line",
        ),
      ),
    );
    // Nothing more may be fetched: the page is watched a while for anything loaded on demand.
    await watchQuietly(1_500);
    // Resource timing, and the script and style elements the chunk loader adds: WebKit reports no
    // timing for the app's own scheme, so the elements are what shows what was fetched.
    const loaded = await browser.execute(() =>
      [
        ...performance.getEntriesByType("resource").map((entry) => entry.name),
        ...Array.from(
          document.querySelectorAll<HTMLScriptElement>("script[src]"),
          (script) => script.src,
        ),
        ...Array.from(
          document.querySelectorAll<HTMLLinkElement>("link[href]"),
          (link) => link.href,
        ),
      ].map((address) => new URL(address).pathname),
    );
    expect(loaded.some((path) => path.startsWith("/_next/static/chunks/"))).toBe(true);
    expect(loaded.filter((path) => files.includes(path))).toEqual([]);
    expect(
      await browser.execute(() => document.querySelector(".block-surface, .bn-editor") === null),
    ).toBe(true);
    await app.screenshot("blocks-desktop-markdown-editor");
  });
});
