import { describe, expect, it, vi } from "vitest";
import {
  createWindowActions,
  kWindowActionTexts,
  shortcutText,
  type WindowActionDeps,
} from "./window-actions";

const R = "11111111-1111-4111-8111-111111111111";

function setup(
  open: { id: string; title: string; kind?: string } | null,
  over: Partial<WindowActionDeps> = {},
) {
  const log: string[] = [];
  const notes = [
    { id: "local-1", title: "Plan", markdown: "# Plan\n\nbody", updatedAt: 1 },
    { id: "local-2", title: "Plan (copy)", markdown: "", updatedAt: 2 },
  ];
  const session = {
    view: () => ({ open: open ? { kind: "note", ...open } : null, notes }),
    save: vi.fn(async () => true),
    deleteNote: vi.fn(async (id: string) => (log.push(`delete ${id}`), true)),
    loadIntoNoteList: vi.fn(async () => {}),
  };
  const created: string[] = [];
  const store = {
    rootFor: (id: string) =>
      id.startsWith("fr:") ? { id: R, path: "/v", name: "V", sync: false } : null,
    get: vi.fn(async (id: string) => notes.find((n) => n.id === id) ?? null),
    createInRoot: vi.fn(
      async (_root: string | null, text: string) => (created.push(text), { id: "new-1" }),
    ),
  };
  const deps = {
    desktop: true,
    mac: false,
    tabs: {
      open: vi.fn(async () => true),
      close: vi.fn(async () => (log.push("close tab"), true)),
      forget: vi.fn(),
    },
    notes: {
      session,
      editor: { text: () => "x", focus: () => {}, runMenuCommand: () => false },
      store: () => store,
    },
    roots: { view: () => ({ selectedId: null, registryError: null }), addFolderByDialog: vi.fn() },
    status: { show: (text: string) => void log.push(`status ${text}`) },
    confirmLeave: async () => true,
    confirm: vi.fn(async (question: string) => (log.push(`confirm ${question}`), true)),
    message: vi.fn(
      async (text: string, title: string) => void log.push(`message ${title}: ${text}`),
    ),
    invokeSetDefaultMd: async () => Promise.reject("not supported on this platform"),
    closeWindow: () => {},
    navigate: () => {},
    openSearch: () => {},
    toggleTheme: () => {},
    toggleSidebar: () => {},
    checkUpdates: () => {},
    copyText: vi.fn(async (text: string) => void log.push(`copy ${text}`)),
    shellOpen: async () => null,
    openWindow: () => null,
    history: () => {},
    delegate: () => false,
    ...over,
  } as unknown as WindowActionDeps;
  return { actions: createWindowActions(deps), log, created, deps };
}

const settle = () => new Promise((done) => setTimeout(done, 0));

describe("the window's actions", () => {
  it("help-support copies the address before the dialog says so", async () => {
    const { actions, log } = setup(null);
    actions.helpSupport();
    await settle();
    expect(log[0]).toMatch(/^copy /);
    expect(log[1]).toMatch(
      /^message Contact Support: Email us anytime — we read everything\.\n.* is on your clipboard\.$/,
    );
  });

  it("help-support says the address is on the clipboard only when the copy succeeded", async () => {
    const copyText = vi.fn(async (text: string) =>
      Promise.reject(new Error(`the clipboard did not take ${text}`)),
    );
    const { actions, log } = setup(null, { copyText });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    actions.helpSupport();
    await settle();
    expect(copyText).toHaveBeenCalledTimes(1);
    expect(log).toHaveLength(1);
    expect(log[0]).toMatch(
      /^message Contact Support: Email us anytime — we read everything\.\n\S+@\S+$/,
    );
    expect(log[0]).not.toContain("clipboard");
  });

  it("New note opens the made note in a new tab and shows it; with unreadable folders it makes none and says so", async () => {
    const shown: string[] = [];
    const made = setup(null, {
      reveal: (id: string) => void shown.push(id),
    } as Partial<WindowActionDeps>);
    made.actions.newNote();
    await settle();
    await settle();
    expect(made.created).toEqual([""]);
    expect(made.deps.tabs.open).toHaveBeenCalledWith("new-1", { newTab: true });
    expect(shown).toEqual(["new-1"]);

    const unreadable = setup(null, {
      reveal: (id: string) => void shown.push(id),
      roots: {
        view: () => ({ selectedId: null, registryError: "Invalid folder registry" }),
        addFolderByDialog: vi.fn(),
      },
    } as unknown as Partial<WindowActionDeps>);
    unreadable.actions.newNote();
    await settle();
    expect(unreadable.created).toEqual([]);
    expect(unreadable.deps.tabs.open).not.toHaveBeenCalled();
    expect(unreadable.log).toEqual([
      "status Couldn't create the note — something went wrong. Try again.",
    ]);
    expect(shown).toEqual(["new-1"]);
  });

  it("set-default-md says the failure's own text", async () => {
    const { actions, log } = setup(null);
    actions.setDefaultMd();
    await settle();
    expect(log).toEqual([`message Orvane: ${kWindowActionTexts.defaultMdFailed}`]);
  });

  it("duplicates a browser note as '(copy 2)' when '(copy)' is taken, and opens it in a new tab", async () => {
    const { actions, created, deps } = setup({ id: "local-1", title: "Plan" });
    actions.duplicate();
    await settle();
    await settle();
    expect(created).toEqual(["# Plan (copy 2)\n\nbody"]);
    expect(deps.tabs.open).toHaveBeenCalledWith("new-1", { newTab: true });
  });

  it("deleting asks with the title cut to 36 code points and reports the deletion", async () => {
    const long = "🎉".repeat(40);
    const { actions, log } = setup({ id: `fr:${R}/a.md`, title: long });
    actions.deleteNote();
    await settle();
    await settle();
    const cut = `${"🎉".repeat(35)}…`;
    expect(log).toEqual([
      `confirm "${cut}" will be removed from your folder.`,
      `delete fr:${R}/a.md`,
      "close tab",
      `status Deleted "${cut}".`,
    ]);
  });

  it("a browser note is deleted only after a yes", async () => {
    const { actions, log, deps } = setup({ id: "local-1", title: "Plan" }, { desktop: false });
    (
      deps.confirm as unknown as { mockImplementation(f: () => Promise<boolean>): void }
    ).mockImplementation(async () => (log.push("asked"), false));
    actions.deleteNote();
    await settle();
    expect(log).toEqual(["asked"]);
  });

  it("Ctrl+Enter with no note open names the shortcut", () => {
    const { actions, log } = setup(null);
    actions.processNote();
    expect(log).toEqual([
      "status Open a note first — Ctrl+Enter processes the note you are editing.",
    ]);
  });

  it.each([
    ["⌘↩", true, "⌘↩"],
    ["⌘⇧K", false, "Ctrl+Shift+K"],
    ["⌥⌃X", false, "Alt+Ctrl+X"],
    ["⌘", false, "Ctrl"],
  ])("the shortcut %s (mac %s) reads %s", (symbols, mac, text) =>
    expect(shortcutText(symbols, mac)).toBe(text),
  );
});
