import { describe, expect, it } from "vitest";
import type { VaultChangedEvent, VaultListing } from "./commands";
import { createVaultClient, kFoldersDesktopOnlyText } from "./vault-client";
import { harness, type Harness } from "./testing/harness";

const V = "/home/ada/notes";

type Case = {
  name: string;
  call: (h: Harness) => Promise<unknown>;
  command: string;
  args: Record<string, unknown>;
  answer: unknown;
  result: unknown;
  /** Off the desktop: "sent" when the call goes out anyway, else the answer given without a call. */
  offDesktop: "sent" | { fails: string } | { answers: unknown };
};

const cases: Case[] = [
  {
    name: "vaultRead",
    call: (h) => h.vault.vaultRead(V, "a.md"),
    command: "vault_read",
    args: { vault: V, path: "a.md" },
    answer: { path: "a.md", markdown: "# A", modified: 5 },
    result: { path: "a.md", markdown: "# A", modified: 5 },
    offDesktop: "sent",
  },
  {
    name: "vaultWrite with a time",
    call: (h) => h.vault.vaultWrite(V, "a.md", "x", 17),
    command: "vault_write",
    args: { vault: V, path: "a.md", markdown: "x", expectedMtime: 17 },
    answer: 18,
    result: 18,
    offDesktop: "sent",
  },
  {
    name: "vaultWrite without a time",
    call: (h) => h.vault.vaultWrite(V, "a.md", "x"),
    command: "vault_write",
    args: { vault: V, path: "a.md", markdown: "x", expectedMtime: null },
    answer: 18,
    result: 18,
    offDesktop: "sent",
  },
  {
    name: "vaultWrite with time 0",
    call: (h) => h.vault.vaultWrite(V, "a.md", "x", 0),
    command: "vault_write",
    args: { vault: V, path: "a.md", markdown: "x", expectedMtime: 0 },
    answer: 1,
    result: 1,
    offDesktop: "sent",
  },
  {
    name: "vaultNew",
    call: (h) => h.vault.vaultNew(V, "Ideas"),
    command: "vault_new",
    args: { vault: V, suggestedTitle: "Ideas" },
    answer: "Ideas.md",
    result: "Ideas.md",
    offDesktop: "sent",
  },
  {
    name: "vaultRename",
    call: (h) => h.vault.vaultRename(V, "a.md", "B"),
    command: "vault_rename",
    args: { vault: V, path: "a.md", newTitle: "B" },
    answer: "B.md",
    result: "B.md",
    offDesktop: "sent",
  },
  {
    name: "vaultDelete",
    call: (h) => h.vault.vaultDelete(V, "a.md"),
    command: "vault_delete",
    args: { vault: V, path: "a.md" },
    answer: null,
    result: undefined,
    offDesktop: "sent",
  },
  {
    name: "vaultSearch",
    call: (h) => h.vault.vaultSearch(V, "cat"),
    command: "vault_search",
    args: { vault: V, query: "cat" },
    answer: [{ path: "a.md", title: "a.md", snippet: "a cat" }],
    result: [{ path: "a.md", title: "a.md", snippet: "a cat" }],
    offDesktop: "sent",
  },
  {
    name: "vaultMove",
    call: (h) => h.vault.vaultMove(V, "a.md", "sub/a.md"),
    command: "vault_move",
    args: { vault: V, path: "a.md", newPath: "sub/a.md" },
    answer: "sub/a.md",
    result: "sub/a.md",
    offDesktop: { fails: kFoldersDesktopOnlyText },
  },
  {
    name: "vaultCanonicalPath",
    call: (h) => h.vault.vaultCanonicalPath(V),
    command: "vault_canonical_path",
    args: { vault: V },
    answer: { path: V, comparisonKey: V },
    result: { path: V, comparisonKey: V },
    offDesktop: { fails: kFoldersDesktopOnlyText },
  },
  {
    name: "vaultOpen",
    call: (h) => h.vault.vaultOpen(V, "a.png"),
    command: "vault_open",
    args: { vault: V, path: "a.png" },
    answer: null,
    result: undefined,
    offDesktop: { fails: kFoldersDesktopOnlyText },
  },
  {
    name: "vaultReveal",
    call: (h) => h.vault.vaultReveal(V),
    command: "vault_reveal",
    args: { vault: V },
    answer: null,
    result: undefined,
    offDesktop: { fails: kFoldersDesktopOnlyText },
  },
  {
    name: "vaultGitStatus",
    call: (h) => h.vault.vaultGitStatus(V),
    command: "vault_git_status",
    args: { vault: V },
    answer: { branch: "main", changed: ["a.md"] },
    result: { branch: "main", changed: ["a.md"] },
    offDesktop: { answers: { branch: "", changed: [] } },
  },
  {
    name: "vaultIgnoredPaths",
    call: (h) => h.vault.vaultIgnoredPaths(V, ["a.md", "b.log"]),
    command: "vault_ignored_paths",
    args: { vault: V, paths: ["a.md", "b.log"] },
    answer: ["b.log"],
    result: ["b.log"],
    offDesktop: { answers: [] },
  },
  {
    name: "getQuickNoteShortcut",
    call: (h) => h.shortcuts.getQuickNoteShortcut(),
    command: "get_quick_note_shortcut",
    args: {},
    answer: "Ctrl+Alt+N",
    result: "Ctrl+Alt+N",
    offDesktop: { answers: null },
  },
  {
    name: "setQuickNoteShortcut",
    call: (h) => h.shortcuts.setQuickNoteShortcut("Ctrl+Shift+K"),
    command: "set_quick_note_shortcut",
    args: { shortcut: "Ctrl+Shift+K" },
    answer: null,
    result: undefined,
    offDesktop: { fails: "Quick note shortcuts require the desktop app" },
  },
  {
    name: "setQuickNoteShortcut off",
    call: (h) => h.shortcuts.setQuickNoteShortcut(null),
    command: "set_quick_note_shortcut",
    args: { shortcut: null },
    answer: null,
    result: undefined,
    offDesktop: { fails: "Quick note shortcuts require the desktop app" },
  },
  {
    name: "openQuickNote",
    call: (h) => h.shortcuts.openQuickNote(),
    command: "open_quick_note",
    args: {},
    answer: null,
    result: undefined,
    offDesktop: { fails: "Quick note shortcuts require the desktop app" },
  },
];

describe("vault client wrappers", () => {
  it.each(cases)("$name sends exactly its keys on the desktop", async (c) => {
    const h = harness({ answers: { [c.command]: { value: c.answer } } });
    await expect(c.call(h)).resolves.toEqual(c.result);
    expect(h.fake.control.calls).toEqual([
      { command: c.command, args: c.args, at: expect.any(Number) },
    ]);
  });

  it.each(cases)("$name off the desktop", async (c) => {
    for (const platform of ["web", "mobile"] as const) {
      const h = harness({ platform, answers: { [c.command]: { value: c.answer } } });
      if (c.offDesktop === "sent") {
        await expect(c.call(h)).resolves.toEqual(c.result);
        expect(h.commands()).toEqual([c.command]);
      } else if ("fails" in c.offDesktop) {
        await expect(c.call(h)).rejects.toThrow(c.offDesktop.fails);
        expect(h.commands()).toEqual([]);
      } else {
        await expect(c.call(h)).resolves.toEqual(c.offDesktop.answers);
        expect(h.commands()).toEqual([]);
      }
    }
  });

  it.each(cases)("$name hands a native failure on unchanged", async (c) => {
    const h = harness({
      answers: { [c.command]: { error: "read failed: Permission denied (os error 13)" } },
    });
    await expect(c.call(h)).rejects.toBe("read failed: Permission denied (os error 13)");
  });

  it("vaultWrite hands a conflict on as its text", async () => {
    const h = harness({ answers: { vault_write: { error: "conflict:1700000000123" } } });
    await expect(h.vault.vaultWrite(V, "a.md", "x", 1)).rejects.toBe("conflict:1700000000123");
  });
});

describe("vaultRead of a note too large for JSON", () => {
  const bytes = (text: string) => new TextEncoder().encode(text).buffer;

  it("takes the text as bytes: the same note, its time, every character", async () => {
    const text = "\uFEFF# Big 🚀\r\nré".repeat(3);
    const h = harness({
      answers: {
        vault_read: { value: { path: "big.md", size: 40_000_000 } },
        vault_read_text: { value: bytes(`1700000000123\n${text}`) },
      },
    });
    await expect(h.vault.vaultRead(V, "big.md")).resolves.toEqual({
      path: "big.md",
      markdown: text,
      modified: 1700000000123,
    });
    expect(h.fake.control.calls.map(({ command, args }) => ({ command, args }))).toEqual([
      { command: "vault_read", args: { vault: V, path: "big.md" } },
      { command: "vault_read_text", args: { vault: V, path: "big.md" } },
    ]);
  });

  it("hands the text read's failure on unchanged", async () => {
    const h = harness({
      answers: {
        vault_read: { value: { path: "big.md", size: 40_000_000 } },
        vault_read_text: { error: "read failed: stream did not contain valid UTF-8" },
      },
    });
    await expect(h.vault.vaultRead(V, "big.md")).rejects.toBe(
      "read failed: stream did not contain valid UTF-8",
    );
  });
});

describe("vaultList", () => {
  const listing: VaultListing = {
    files: [
      { path: "b.md", title: "b.md", modified: 20, size: 3, ignored: false },
      { path: "a.md", title: "a.md", modified: 10, size: 1, ignored: true },
    ],
    unreadable: ["locked"],
    caseSensitive: null,
    rootReadable: true,
  };

  it("hands on the files with the other fields beside them, hidden from walks and copies", async () => {
    const h = harness({ answers: { vault_list: { value: structuredClone(listing) } } });
    const files = await h.vault.vaultList(V);
    expect(h.fake.control.calls[0]?.args).toEqual({ vault: V });
    expect(files).toHaveLength(2);
    expect(files.map((f) => f.path)).toEqual(["b.md", "a.md"]);
    expect(files.unreadable).toEqual(["locked"]);
    expect(files.caseSensitive).toBeNull();
    expect(files.rootReadable).toBe(true);
    expect(Object.keys(files)).toEqual(["0", "1"]);
    expect([...files]).toEqual(listing.files);
    expect(JSON.stringify(files)).toBe(JSON.stringify(listing.files));
  });

  it("hands a plain list on unchanged", async () => {
    const plain = structuredClone(listing.files);
    const h = harness({ answers: { vault_list: { value: plain } } });
    const files = await h.vault.vaultList(V);
    expect(files).toBe(plain);
    expect(files.rootReadable).toBeUndefined();
  });
});

describe("watchVault", () => {
  const change = (vault: string): VaultChangedEvent => ({ vault, paths: ["a.md"], renames: [] });

  it("subscribes before it starts, and hears only its own vault", async () => {
    const h = harness({
      answers: { vault_watch_start: { value: null }, vault_watch_stop: { value: null } },
    });
    const heard: VaultChangedEvent[] = [];
    await h.vault.watchVault(V, (c) => heard.push(c));
    expect(h.fake.control.calls.map((c) => [c.command, c.args])).toEqual([
      ["listen", { event: "vault:changed" }],
      ["vault_watch_start", { vault: V }],
    ]);

    for (const other of [
      "/home/ada/Notes",
      "/home/ada/notes/",
      "\\home\\ada\\notes",
      "/home/ada/notes2",
      "/home/ada",
    ]) {
      h.fake.control.emit("vault:changed", change(other));
    }
    h.fake.control.emit("vault:changed", null);
    h.fake.control.emit("vault:changed", change(V));
    expect(heard).toEqual([change(V)]);
  });

  it("stops by unsubscribing and then stopping the watcher, once, ignoring the stop's failure", async () => {
    const h = harness({
      answers: { vault_watch_start: { value: null }, vault_watch_stop: { error: "not watching" } },
    });
    const heard: unknown[] = [];
    const stop = await h.vault.watchVault(V, (c) => heard.push(c));
    await expect(stop()).resolves.toBeUndefined();
    await stop();
    expect(h.fake.control.listenerCount("vault:changed")).toBe(0);
    expect(h.commands()).toEqual(["vault_watch_start", "vault_watch_stop"]);
    h.fake.control.emit("vault:changed", change(V));
    expect(heard).toEqual([]);
  });

  it("unsubscribes when the start fails and answers a stop that sends nothing", async () => {
    const h = harness({
      answers: {
        vault_watch_start: { error: "watch failed: No space left on device (os error 28)" },
      },
    });
    const stop = await h.vault.watchVault(V, () => {});
    expect(h.fake.control.listenerCount("vault:changed")).toBe(0);
    await stop();
    expect(h.commands()).toEqual(["vault_watch_start"]);
  });

  it("sends nothing off the desktop", async () => {
    const h = harness({ platform: "web" });
    const stop = await h.vault.watchVault(V, () => {});
    await stop();
    expect(h.fake.control.calls).toEqual([]);
  });

  it("passes a failed subscription to the caller", async () => {
    const h = harness();
    const client = createVaultClient({
      invoke: h.invoke,
      listen: () => Promise.reject("listen refused"),
      platform: () => "desktop",
    });
    await expect(client.watchVault(V, () => {})).rejects.toBe("listen refused");
    expect(h.commands()).toEqual([]);
  });
});
