import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { PageOptions, TestPage } from "./browser";
import { pageSuite } from "./suite";

const suite = pageSuite();
const kShots = fileURLToPath(new URL("../../.harness-out/shots/", import.meta.url));

async function load(path: string, options: PageOptions = {}): Promise<TestPage> {
  return suite.open(path, options);
}

const shell = (p: TestPage) => p.page.locator("main.app-shell");
const started = (p: TestPage) =>
  p.page.waitForSelector("main.app-shell[data-start=normal], main.app-shell[data-start=opened]", {
    state: "attached",
  });

describe("index.html in the window main", () => {
  it("detects the desktop, listens to the shell events and asks twice for an opened file", async () => {
    const p = await load("/index.html", {
      windowLabel: "main",
      answers: { take_opened_file: { value: null } },
    });
    await started(p);
    await expect(shell(p).getAttribute("data-platform")).resolves.toBe("desktop");
    await expect(shell(p).getAttribute("data-window")).resolves.toBe("main");
    await expect(shell(p).getAttribute("data-start")).resolves.toBe("normal");

    // The capture-note subscription follows the note list's first load.
    await p.page.waitForFunction(() =>
      (
        window as unknown as {
          __ORVANE_FAKE__: { calls: { command: string; args: { event?: string } }[] };
        }
      ).__ORVANE_FAKE__.calls.some(
        (c) => c.command === "listen" && c.args.event === "orvane4:capture-note-ready",
      ),
    );
    const calls = await p.calls();
    const listened = calls
      .filter((c) => c.command === "listen")
      .map((c) => (c.args as { event: string }).event);
    expect(listened.sort()).toEqual([
      "orvane4:capture-note-ready",
      "orvane4:menu",
      "orvane4:open-claimed",
      "orvane4:open-file",
    ]);
    const takes = calls.filter((c) => c.command === "take_opened_file");
    expect(takes.map((c) => c.args)).toEqual([{}, {}]);
    expect(takes[1]!.at - takes[0]!.at).toBeGreaterThanOrEqual(100);
  });

  it("goes to the file's folder for a handed-over note and starts normally when it cannot connect it", async () => {
    const p = await load("/index.html", {
      windowLabel: "main-1",
      answers: {
        take_opened_file: { value: "/home/ada/notes/Plan.md" },
        vault_canonical_path: {
          value: { path: "/home/ada/notes", comparisonKey: "/home/ada/notes" },
        },
        vault_read: { error: "read failed: Permission denied (os error 13)" },
      },
    });
    await started(p);
    await expect(shell(p).getAttribute("data-start")).resolves.toBe("normal");
    const calls = await p.calls();
    // The folder is connected for real: its identity file cannot be read, so nothing is written.
    expect(calls.filter((c) => c.command !== "listen").map((c) => [c.command, c.args])).toEqual([
      // The main window holds its close requests for the open note's save.
      ["plugin:event|listen", { event: "window:close-requested" }],
      ["take_opened_file", {}],
      ["vault_canonical_path", { vault: "/home/ada/notes" }],
      ["vault_canonical_path", { vault: "/home/ada/notes" }],
      ["vault_read", { vault: "/home/ada/notes", path: ".orvane4/root.json" }],
    ]);
    // Said in the window's status line, which clears itself; the roots area keeps nothing of it.
    await expect
      .poll(() => p.page.locator(".status-line").textContent())
      .toBe("read failed: Permission denied (os error 13)");
    await expect(
      p.page.getByRole("navigation", { name: "Note roots" }).getByRole("alert").count(),
    ).resolves.toBe(0);
    await expect(p.page.evaluate(() => localStorage.getItem("orvane4:roots"))).resolves.toBeNull();
  });

  it("says so in a native message for a handed-over file that cannot be shown as text", async () => {
    const p = await load("/index.html", {
      windowLabel: "main-2",
      answers: {
        take_opened_file: { value: "/home/ada/photo.png" },
        "plugin:dialog|message": { value: "Ok" },
      },
    });
    await started(p);
    await expect(shell(p).getAttribute("data-start")).resolves.toBe("opened");
    const message = (await p.calls()).find((c) => c.command === "plugin:dialog|message");
    expect(message?.args).toMatchObject({
      message: "That file type can't be opened as text.",
      buttons: "Ok",
    });
  });

  it("hands a file that no window claims to a new window after the wait, and leaves a claimed one", async () => {
    const p = await load("/index.html", {
      windowLabel: "main",
      answers: { take_opened_file: { value: null }, open_in_new_window: { value: null } },
    });
    await started(p);
    await p.emit("orvane4:open-claimed", "/home/ada/notes/claimed.md");
    await p.emit("orvane4:open-file", "/home/ada/notes/claimed.md");
    await p.emit("orvane4:open-file", "/home/ada/other/free.md");
    const sent = Date.now();
    await p.page.waitForFunction(() =>
      (
        window as unknown as { __ORVANE_FAKE__: { calls: { command: string }[] } }
      ).__ORVANE_FAKE__.calls.some((c) => c.command === "open_in_new_window"),
    );
    expect(Date.now() - sent).toBeGreaterThanOrEqual(150);
    await p.page.waitForTimeout(150);
    const opened = (await p.calls())
      .filter((c) => c.command === "open_in_new_window")
      .map((c) => c.args);
    expect(opened).toEqual([{ path: "/home/ada/other/free.md" }]);
  });

  it("asks whether its window has the focus before acting on a menu command", async () => {
    const p = await load("/index.html", {
      windowLabel: "main",
      answers: { take_opened_file: { value: null }, "plugin:window|is_focused": { value: true } },
    });
    await started(p);
    await p.emit("orvane4:menu", "new-note");
    await p.page.waitForFunction(() =>
      (
        window as unknown as { __ORVANE_FAKE__: { calls: { command: string }[] } }
      ).__ORVANE_FAKE__.calls.some((c) => c.command === "plugin:window|is_focused"),
    );
    const query = (await p.calls()).find((c) => c.command === "plugin:window|is_focused");
    expect(query?.args).toEqual({ label: "main" });
  });

  it("takes the captured note when the capture window says it is ready", async () => {
    const p = await load("/index.html", {
      windowLabel: "main",
      answers: {
        take_opened_file: { value: null },
        take_capture_note: { value: "fr:0f8fad5b-d9cb-469f-a165-70867728950e/Idea.md" },
      },
    });
    await started(p);
    await p.emit("orvane4:capture-note-ready", null);
    await p.page.waitForFunction(() =>
      (
        window as unknown as { __ORVANE_FAKE__: { calls: { command: string }[] } }
      ).__ORVANE_FAKE__.calls.some((c) => c.command === "take_capture_note"),
    );
  });
});

describe("other places", () => {
  it("app/capture.html keeps its shell hidden and leaves the opened file alone", async () => {
    const p = await load("/app/capture.html", {
      windowLabel: "capture",
      answers: { take_opened_file: { value: "/v/a.md" }, "plugin:event|listen": { value: 1 } },
    });
    await started(p);
    await expect(p.page.title()).resolves.toBe("New note");
    await expect(shell(p).isHidden()).resolves.toBe(true);
    await expect(p.page.getByRole("heading", { name: "Quick capture" }).isVisible()).resolves.toBe(
      true,
    );
    const calls = await p.calls();
    // The menu, and the close requests the capture page holds; no file hand-off of any kind.
    const listened = calls
      .filter((c) => c.command === "listen")
      .map((c) => (c.args as { event: string }).event);
    expect(listened.sort()).toEqual(["orvane4:menu", "window:close-requested"]);
    expect(await p.commands()).toEqual(["plugin:event|listen"]);
  });

  it("app/capture.html saves the typed note with Ctrl+Enter, hands it to main and ends the window", async () => {
    const p = await load("/app/capture.html", {
      windowLabel: "capture",
      answers: {
        "plugin:event|listen": { value: 1 },
        show_capture_note: { value: null },
        "plugin:window|destroy": { value: null },
      },
    });
    await started(p);
    const area = p.page.getByRole("textbox", { name: "Write a note" });
    await expect(area.evaluate((element) => element === document.activeElement)).resolves.toBe(
      true,
    );
    const save = p.page.getByRole("button", { name: "Save note" });
    await expect(save.isDisabled()).resolves.toBe(true);
    await area.fill("Groceries\nmilk");
    await expect(p.page.getByRole("status").textContent()).resolves.toBe(
      "Draft stays on this device",
    );
    await expect(
      p.page.evaluate(() => localStorage.getItem("orvane4:tray-capture-draft")),
    ).resolves.toBe("Groceries\nmilk");
    await p.page.screenshot({ path: join(kShots, "capture-page-typed.png") });
    // An input method's committing Enter saves nothing: key code 229, or WebKit's keydown right
    // after compositionend with isComposing already false.
    await area.evaluate((element) => {
      const enter = (init: KeyboardEventInit) =>
        element.dispatchEvent(
          new KeyboardEvent("keydown", { key: "Enter", ctrlKey: true, bubbles: true, ...init }),
        );
      enter({ keyCode: 229 });
      element.dispatchEvent(
        new CompositionEvent("compositionend", { bubbles: true, data: "milk" }),
      );
      enter({ keyCode: 13, isComposing: false });
    });
    await p.page.waitForTimeout(300);
    expect(await p.commands()).toEqual(["plugin:event|listen"]);
    await area.press("Control+Enter");
    await p.page.waitForFunction(() =>
      (
        window as unknown as { __ORVANE_FAKE__: { calls: { command: string }[] } }
      ).__ORVANE_FAKE__.calls.some((c) => c.command === "plugin:window|destroy"),
    );
    const commands = (await p.commands()).filter((command) => command !== "plugin:event|listen");
    expect(commands).toEqual(["show_capture_note", "plugin:window|destroy"]);
    const shown = (await p.calls()).find((c) => c.command === "show_capture_note")!.args as {
      docId: string;
      vault: null;
    };
    expect(shown.vault).toBeNull();
    // No folder is connected in this page: the note is a browser-local one.
    await expect(
      p.page.evaluate((id) => localStorage.getItem("orvane4:docs")?.includes(id), shown.docId),
    ).resolves.toBe(true);
    await expect(
      p.page.evaluate(() => localStorage.getItem("orvane4:tray-capture-draft")),
    ).resolves.toBeNull();
  });

  it("a plain browser is the web, with no native call", async () => {
    const p = await load("/index.html");
    await started(p);
    await expect(shell(p).getAttribute("data-platform")).resolves.toBe("web");
    await expect(p.page.evaluate(() => "__ORVANE__" in window)).resolves.toBe(false);
    // Folders are a desktop matter: the list holds the account's own notes and no "Add" menu.
    const roots = p.page.getByRole("navigation", { name: "Note roots" });
    await expect(
      roots.getByRole("button", { name: "Orvane" }).getAttribute("aria-current"),
    ).resolves.toBe("true");
    await expect(roots.getByRole("button", { name: "Add" }).count()).resolves.toBe(0);
  });

  it("opens the Add menu of the folder list and puts the focus on its one item", async () => {
    const p = await load("/index.html", {
      windowLabel: "main",
      answers: { take_opened_file: { value: null } },
    });
    await started(p);
    const roots = p.page.getByRole("navigation", { name: "Note roots" });
    await roots.getByRole("button", { name: "Add" }).click();
    const item = roots.getByRole("menuitem", { name: "Add folder…" });
    await expect(item.evaluate((element) => element === document.activeElement)).resolves.toBe(
      true,
    );
    await p.page.keyboard.press("Escape");
    await expect(roots.getByRole("menu").count()).resolves.toBe(0);
    await expect(
      roots
        .getByRole("button", { name: "Add" })
        .evaluate((element) => element === document.activeElement),
    ).resolves.toBe(true);
    await roots.getByRole("button", { name: "Add" }).click();
    await expect(roots.getByRole("menu").count()).resolves.toBe(1);
    await roots.getByRole("button", { name: "Orvane" }).click();
    await expect(roots.getByRole("menu").count()).resolves.toBe(0);
  });

  it("lists a root with its branch, changed-files dot and state, and drives its menu by keys", async () => {
    const p = await load("/index.html", {
      windowLabel: "main",
      answers: {
        take_opened_file: { value: null },
        take_capture_note: { value: null },
        vault_canonical_path: {
          value: { path: "/home/ada/notes", comparisonKey: "/home/ada/notes" },
        },
        vault_list: {
          value: { files: [], unreadable: [], caseSensitive: true, rootReadable: true },
        },
        vault_watch_start: { value: null },
        vault_git_status: { value: { branch: "main", changed: ["a.md"] } },
      },
    });
    await started(p);
    const root = {
      id: "0f8fad5b-d9cb-469f-a165-70867728950e",
      path: "/home/ada/notes",
      name: "notes",
      sync: false,
      state: "local",
    };
    await p.page.evaluate(
      (text) => localStorage.setItem("orvane4:roots", text),
      JSON.stringify([root]),
    );
    await p.page.reload();
    await started(p);
    const roots = p.page.getByRole("navigation", { name: "Note roots" });
    const entry = roots.locator(`[data-root-id="${root.id}"]`);
    await entry.locator(".root-branch").waitFor();
    await expect(entry.locator(".root-branch").textContent()).resolves.toBe("main");
    await expect(entry.getByRole("img", { name: "Changed files" }).count()).resolves.toBe(1);
    await expect(entry.locator(".root-state").textContent()).resolves.toBe("Sync off");
    await expect(entry.locator(".note-root").getAttribute("title")).resolves.toBe(
      "notes · main · Sync off",
    );
    // The first available root is selected at start.
    await expect(entry.locator(".note-root").getAttribute("aria-current")).resolves.toBe("true");

    const button = roots.getByRole("button", { name: "notes options" });
    await button.click();
    const focused = () => p.page.evaluate(() => document.activeElement?.textContent ?? "");
    await expect(focused()).resolves.toBe("Sync");
    for (const [key, label] of [
      ["ArrowDown", "Reveal in Finder"],
      ["End", "Disconnect"],
      ["ArrowDown", "Sync"],
      ["ArrowUp", "Disconnect"],
      ["Home", "Sync"],
    ] as const) {
      await p.page.keyboard.press(key);
      await expect(focused()).resolves.toBe(label);
    }
    await p.page.screenshot({ path: join(kShots, "folder-list-root-menu.png") });
    await p.page.keyboard.press("Escape");
    await expect(roots.getByRole("menu").count()).resolves.toBe(0);
    await expect(button.evaluate((element) => element === document.activeElement)).resolves.toBe(
      true,
    );

    // Signed out, turning sync on is refused and worded as a sign-in for "sync".
    await button.click();
    await roots.getByRole("menuitemcheckbox", { name: "Sync" }).click();
    await expect
      .poll(() => p.page.locator(".status-line").textContent())
      .toBe("Couldn't sync — sign in and try again.");
    await expect(roots.getByRole("alert").count()).resolves.toBe(0);
  });

  it("shows the connect sheet after a folder pick: its count, Escape to close, Connect to add the root", async () => {
    const entry = (path: string, ignored = false) => ({
      path,
      title: path,
      modified: 1,
      size: 1,
      ignored,
    });
    const p = await load("/index.html", {
      windowLabel: "main",
      answers: {
        take_opened_file: { value: null },
        take_capture_note: { value: null },
        "plugin:dialog|open": { value: "/home/ada/Field notes" },
        vault_list: {
          value: {
            files: [entry("a.md"), entry("b.md"), entry("skip.md", true), entry("data.json")],
            unreadable: [],
            caseSensitive: true,
            rootReadable: true,
          },
        },
        vault_canonical_path: {
          value: { path: "/home/ada/Field notes", comparisonKey: "/home/ada/Field notes" },
        },
        vault_read: { error: "read failed: No such file or directory (os error 2)" },
        vault_write: { value: 1 },
        vault_watch_start: { value: null },
        vault_git_status: { value: { branch: "", changed: [] } },
      },
    });
    await started(p);
    const roots = p.page.getByRole("navigation", { name: "Note roots" });
    const pick = async () => {
      await roots.getByRole("button", { name: "Add" }).click();
      await roots.getByRole("menuitem", { name: "Add folder…" }).click();
      return roots.getByRole("dialog", { name: "Field notes" });
    };
    let sheet = await pick();
    await expect(sheet.locator(".connect-count").textContent()).resolves.toBe("2 notes");
    await expect(sheet.getByRole("switch", { name: "Sync" }).isChecked()).resolves.toBe(false);
    await p.page.keyboard.press("Escape");
    await expect.poll(() => roots.getByRole("dialog").count()).toBe(0);
    await expect(p.page.evaluate(() => localStorage.getItem("orvane4:roots"))).resolves.toBeNull();

    sheet = await pick();
    await p.page.screenshot({ path: join(kShots, "connect-sheet.png") });
    await sheet.getByRole("button", { name: "Connect" }).click();
    await expect.poll(() => roots.getByRole("dialog").count()).toBe(0);
    const entryOf = roots.locator("[data-root-id]");
    await expect(entryOf.locator(".root-name").textContent()).resolves.toBe("Field notes");
    await expect(entryOf.locator(".note-root").getAttribute("aria-current")).resolves.toBe("true");
    const stored = async () =>
      (
        JSON.parse(
          (await p.page.evaluate(() => localStorage.getItem("orvane4:roots"))) ?? "[]",
        ) as { path: string }[]
      ).map((root) => root.path);
    await expect.poll(stored).toEqual(["/home/ada/Field notes"]);
  });

  it("a phone shell is mobile and takes no desktop path", async () => {
    const p = await load("/index.html", {
      windowLabel: "main",
      userAgent:
        "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36",
    });
    await started(p);
    await expect(shell(p).getAttribute("data-platform")).resolves.toBe("mobile");
    expect(await p.calls()).toEqual([]);
  });

  it("the injected bridge has exactly the shape of the real one and cannot be replaced", async () => {
    const p = await load("/index.html", {
      windowLabel: "main",
      answers: { take_opened_file: { value: null } },
    });
    const shape = await p.page.evaluate(() => {
      const bridge = window.__ORVANE__!;
      (window as { __ORVANE__?: unknown }).__ORVANE__ = {};
      return {
        keys: Object.keys(bridge).sort(),
        frozen: Object.isFrozen(bridge),
        same: window.__ORVANE__ === bridge,
      };
    });
    expect(shape).toEqual({ keys: ["invoke", "listen", "windowLabel"], frozen: true, same: true });
  });
});
