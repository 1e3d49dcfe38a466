import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { PageOptions, TestPage } from "./browser";
import { pageSuite } from "./suite";

const suite = pageSuite();

async function load(options: PageOptions = {}): Promise<TestPage> {
  const page = await suite.open("/index.html", options);
  await page.page.waitForSelector("main.app-shell[data-start=normal]", { state: "attached" });
  return page;
}

const screenshotDir = fileURLToPath(new URL("../../test-results/", import.meta.url));

describe("exporting in a browser", () => {
  it("offers every format but Word without the service, and says when a scope is empty", async () => {
    const p = await load();
    await p.page.keyboard.press("Control+Shift+E");
    const dialog = p.page.getByRole("dialog", { name: "Export notes" });
    await dialog.waitFor();
    const formats = await p.page.$$eval(".export-format", (labels) =>
      labels.map((label) => [
        label.getAttribute("data-format"),
        (label.querySelector("input") as HTMLInputElement).disabled,
        label.querySelector(".export-reason")?.textContent ?? null,
      ]),
    );
    expect(formats).toEqual([
      ["markdown", false, null],
      ["word", true, "Word export needs the cloud service, which is not configured here."],
      ["pdf", false, null],
      ["html", false, null],
      ["json", false, null],
      ["obsidian", false, null],
    ]);
    await p.page.getByLabel("Obsidian vault (.zip)").check();
    await expect(
      p.page.getByLabel("Use the note title as the file name").isDisabled(),
    ).resolves.toBe(true);
    await expect(p.page.getByText("Obsidian links use the title.").count()).resolves.toBe(1);
    await p.page.screenshot({ path: screenshotDir + "export-dialog-browser.png" });
    await p.page.getByRole("button", { name: "Export" }).click();
    await p.page
      .locator(".export-error", { hasText: "There is nothing to export in this scope." })
      .waitFor();
    await p.page.keyboard.press("Escape");
    await expect(dialog.count()).resolves.toBe(0);
  });

  it("Save As Markdown downloads the note", async () => {
    const p = await load();
    const downloading = p.page.waitForEvent("download");
    await p.page.locator("body").click({ position: { x: 5, y: 5 } });
    await p.page.keyboard.press("Control+Shift+S");
    const download = await downloading;
    expect(download.suggestedFilename()).toBe("Untitled.md");
  });
});

describe("exporting in the shell", () => {
  it("Save As from the menu saves the name with its extension after the probe finds it free", async () => {
    const p = await load({
      windowLabel: "main",
      answers: {
        take_opened_file: { value: null },
        "plugin:window|is_focused": { value: true },
        "plugin:dialog|save": { value: "/home/ada/out/notes" },
        vault_canonical_path: { error: "No such file or directory (os error 2)" },
        save_file: { value: null },
      },
    });
    await p.emit("orvane4:menu", "save-as:md");
    await p.page.getByText("Saved.").waitFor();
    const calls = (await p.calls()).filter((c) =>
      ["plugin:dialog|save", "vault_canonical_path", "save_file"].includes(c.command),
    );
    expect(calls.map((c) => [c.command, c.args])).toEqual([
      [
        "plugin:dialog|save",
        {
          options: {
            title: "Save As",
            defaultPath: "Untitled.md",
            filters: [{ name: "Markdown", extensions: ["md"] }],
          },
        },
      ],
      ["vault_canonical_path", { vault: "/home/ada/out/notes.md" }],
      ["save_file", { path: "/home/ada/out/notes.md", bytes: [] }],
    ]);
  });

  it("the quick export of an empty note opens no dialog", async () => {
    const p = await load({
      windowLabel: "main",
      answers: { take_opened_file: { value: null }, "plugin:window|is_focused": { value: true } },
    });
    await p.emit("orvane4:menu", "export-pdf");
    await p.page.getByText("Nothing to export yet — start writing.").waitFor();
    expect(await p.commands()).not.toContain("plugin:dialog|save");
  });
});
