import { describe, expect, it } from "vitest";
import { harness } from "./testing/harness";

describe("confirmPrompt", () => {
  it.each([
    ["Yes", true],
    ["No", false],
    ["Cancel", false],
  ])("a Yes/No dialog answering %s goes on: %s", async (answer, expected) => {
    const h = harness({ answers: { "plugin:dialog|message": { value: answer } } });
    await expect(
      h.dialogs.confirmPrompt("Discard unsaved edits?", { title: "Orvane", kind: "warning" }),
    ).resolves.toBe(expected);
    expect(h.fake.control.calls[0]).toMatchObject({
      command: "plugin:dialog|message",
      args: {
        message: "Discard unsaved edits?",
        title: "Orvane",
        kind: "warning",
        buttons: "YesNo",
      },
    });
  });

  it.each([
    ["Use this device", true],
    ["Cancel", false],
    ["Yes", false],
  ])("a dialog with own labels answering %s goes on: %s", async (answer, expected) => {
    const h = harness({ answers: { "plugin:dialog|message": { value: answer } } });
    const ok = await h.dialogs.confirmPrompt("Sync this folder on this device?", {
      title: "Connected on another device",
      kind: "warning",
      okLabel: "Use this device",
      cancelLabel: "Cancel",
    });
    expect(ok).toBe(expected);
    expect(h.fake.control.calls[0]?.args).toMatchObject({
      buttons: { OkCancelCustom: ["Use this device", "Cancel"] },
    });
  });

  it("fails when the dialog cannot be shown, so the action does not go on silently", async () => {
    const h = harness({
      answers: {
        "plugin:dialog|message": { error: "Command plugin:dialog|message not allowed by ACL" },
      },
    });
    await expect(h.dialogs.confirmPrompt("Delete?")).rejects.toBe(
      "Command plugin:dialog|message not allowed by ACL",
    );
  });

  it("uses the browser's prompts outside the shell", async () => {
    const asked: string[] = [];
    const h = harness({
      platform: "web",
      browser: { confirm: (q) => (asked.push(q), true), alert: (t) => asked.push(`!${t}`) },
    });
    await expect(h.dialogs.confirmPrompt("Delete?")).resolves.toBe(true);
    await h.dialogs.messagePrompt("Done");
    expect(asked).toEqual(["Delete?", "!Done"]);
    expect(h.fake.control.calls).toEqual([]);
  });
});

describe("messagePrompt", () => {
  it("shows the text in a native message dialog and waits for it", async () => {
    const h = harness({ answers: { "plugin:dialog|message": { value: "Ok", delayMs: 5 } } });
    await h.dialogs.messagePrompt("That file type can't be opened as text.");
    expect(h.fake.control.calls[0]).toMatchObject({
      command: "plugin:dialog|message",
      args: { message: "That file type can't be opened as text.", kind: "info", buttons: "Ok" },
    });
  });
});

describe("pickVaultDialog", () => {
  it.each([
    ["a path", "/home/ada/notes", "/home/ada/notes"],
    ["a list", ["/home/ada/notes", "/tmp"], "/home/ada/notes"],
    ["an empty list", [], null],
    ["a list of no text", [3], null],
    ["cancel", null, null],
  ] as const)("answers the picker's %s", async (_name, answer, expected) => {
    const h = harness({ answers: { "plugin:dialog|open": { value: answer } } });
    await expect(h.dialogs.pickVaultDialog()).resolves.toEqual(expected);
    expect(h.fake.control.calls).toEqual([
      {
        command: "plugin:dialog|open",
        args: {
          options: { directory: true, multiple: false, title: "Choose your Orvane vault folder" },
        },
        at: expect.any(Number),
      },
    ]);
  });

  it("answers null outside the shell without a call", async () => {
    const h = harness({ platform: "web" });
    await expect(h.dialogs.pickVaultDialog()).resolves.toBeNull();
    expect(h.fake.control.calls).toEqual([]);
  });
});
