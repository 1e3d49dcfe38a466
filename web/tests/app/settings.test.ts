// Settings in the real application: each section by its address and from the list of sections,
// aliases and unknown names, the editor's look (kept across a restart), the theme, the About
// section's shortcuts, and the quick-note shortcut the desktop shell keeps.

import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import {
  clickWhenUsable,
  startApp,
  waitFor,
  whenShown,
  type Browser,
  type RunningApp,
} from "./harness";
import { clickNote, notesFolder, shot, startOn } from "./folder-window";
import { goTo } from "./window-fixture";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

const kSections = [
  ["account", "Account"],
  ["ai", "AI"],
  ["connections", "Connections"],
  ["appearance", "Appearance"],
  ["about", "About"],
] as const;

const shownSection = (browser: Browser) =>
  browser.execute(
    () => document.querySelector(".settings-panel")?.getAttribute("data-section") ?? null,
  );
const heading = (browser: Browser) =>
  browser.execute(() => document.querySelector(".settings-content h1")?.textContent ?? null);
const address = (browser: Browser) =>
  browser.execute(() => window.location.pathname.replace(/\.html$/, "") + window.location.hash);
const rootAttributes = (browser: Browser) =>
  browser.execute(() => {
    const root = document.documentElement;
    return [
      root.getAttribute("data-editor-font"),
      root.getAttribute("data-editor-measure"),
      root.getAttribute("data-editor-scale"),
    ];
  });

async function openSettings(browser: Browser, path: string) {
  await goTo(browser, path);
  await whenShown(browser, "the settings", () => browser.$(".settings-panel, .settings-index"));
}

const choose = (browser: Browser, group: string, label: string) =>
  clickWhenUsable(browser, `"${label}" of ${group}`, () =>
    browser.$(`.settings-content [role=group][aria-label="${group}"]`).$(`button=${label}`),
  );

/** The open note's editor as drawn: its typeface, size and text column width. */
const editorLook = (browser: Browser) =>
  browser.execute(() => {
    const scroller = document.querySelector(".note-pane .cm-scroller") as HTMLElement | null;
    const content = document.querySelector(".note-pane .cm-content") as HTMLElement | null;
    if (!scroller || !content) return null;
    const style = getComputedStyle(scroller);
    return {
      font: style.fontFamily,
      size: getComputedStyle(content).fontSize,
      width: Math.round(content.getBoundingClientRect().width),
    };
  });

describe("settings sections", () => {
  it("opens each section by its address and from the list of sections", async () => {
    app = await startApp();
    const { browser } = app;
    for (const [id, label] of kSections) {
      await openSettings(browser, `/app/settings/${id}`);
      await waitFor(`${label} by its address`, async () => (await shownSection(browser)) === id);
      expect(await heading(browser)).toBe(label === "Account" ? "Account" : label);
    }
    // The sidebar's Settings row opens Account; the list beside it opens every section.
    await goTo(browser, "/app/notes");
    await clickWhenUsable(browser, "the sidebar's Settings", () => browser.$("a.settings-row"));
    await waitFor(
      "Account from the sidebar",
      async () => (await shownSection(browser)) === "account",
    );
    for (const [id, label] of kSections) {
      await clickWhenUsable(browser, `${label} in the list`, () =>
        browser.$(`nav.settings-nav a[href="/app/settings/${id}"]`),
      );
      await waitFor(`${label} from the list`, async () => (await shownSection(browser)) === id);
      expect(await address(browser)).toBe(`/app/settings/${id}`);
    }
    await shot(app, "settings-about");
  });

  it("puts an alias's section in the address, keeping the fragment", async () => {
    app = await startApp();
    const { browser } = app;
    for (const [alias, id, hash] of [
      ["editor", "appearance", "#x"],
      ["byok", "connections", ""],
      ["api", "connections", ""],
      ["data", "account", ""],
    ] as const) {
      await openSettings(browser, `/app/settings/${alias}${hash}`);
      await waitFor(
        `${alias} resolved`,
        async () => (await address(browser)) === `/app/settings/${id}${hash}`,
      );
      expect(await shownSection(browser)).toBe(id);
    }
    expect(await heading(browser)).toBe("Account");
  });

  it("says that an unknown name is no section and links to the five", async () => {
    app = await startApp();
    const { browser } = app;
    await goTo(browser, "/app/settings/nothing");
    const unknown = await whenShown(browser, "the unknown section", () =>
      browser.$(".settings-unknown"),
    );
    expect(await unknown.$("p").getText()).toBe("No settings section named “nothing”.");
    const links = await browser.execute(() =>
      Array.from(document.querySelectorAll(".settings-unknown a")).map((a) => [
        a.textContent,
        a.getAttribute("href"),
      ]),
    );
    expect(links).toEqual(kSections.map(([id, label]) => [label, `/app/settings/${id}`]));
    await shot(app, "settings-unknown");
  });

  it("shows the version and opens the shortcuts for #shortcuts, also when the fragment changes later", async () => {
    app = await startApp();
    const { browser } = app;
    await openSettings(browser, "/app/settings/about#shortcuts");
    await waitFor("the shortcuts open", () =>
      browser.execute(
        () => (document.getElementById("shortcuts") as HTMLDetailsElement | null)?.open,
      ),
    );
    expect(
      await browser.execute(() => document.querySelectorAll("#shortcuts tbody tr").length),
    ).toBe(22);
    expect(await browser.$(".settings-version").getText()).toBe("0.1.0");
    const links = await browser.execute(() =>
      Array.from(document.querySelectorAll(".settings-links a")).map((a) => [
        a.textContent,
        a.getAttribute("href"),
      ]),
    );
    expect(links).toEqual([
      ["Privacy", "/privacy"],
      ["Terms", "/terms"],
      ["Support", "/support"],
    ]);
    await shot(app, "settings-shortcuts");

    await openSettings(browser, "/app/settings/about");
    expect(
      await browser.execute(
        () => (document.getElementById("shortcuts") as HTMLDetailsElement).open,
      ),
    ).toBe(false);
    await browser.execute(() => {
      window.location.hash = "shortcuts";
    });
    await waitFor("the shortcuts open on the fragment's change", () =>
      browser.execute(() => (document.getElementById("shortcuts") as HTMLDetailsElement).open),
    );
  });
});

describe("appearance", () => {
  it("sets the root attributes, changes the editor's face, size and width, and keeps them after a restart", async () => {
    const folder = notesFolder({
      "Letters.md":
        "# Letters\n\n" + "The quick brown fox jumps over the lazy dog. ".repeat(30) + "\n",
    });
    app = await startOn(folder);
    let { browser } = app;
    // Room for the wide measure beside the sidebar.
    await browser.setWindowSize(1600, 900).catch(() => undefined);
    const note = folder.id("Letters.md");
    await clickNote(browser, note);
    await waitFor("the editor drawn", async () => ((await editorLook(browser))?.width ?? 0) > 0);
    const before = (await editorLook(browser))!;
    expect(await rootAttributes(browser)).toEqual(["sans", "normal", "normal"]);
    await shot(app, "appearance-editor-before");

    await openSettings(browser, "/app/settings/appearance");
    await choose(browser, "Typeface", "Serif");
    await choose(browser, "Text size", "Small");
    await choose(browser, "Line width", "Wide");
    expect(await rootAttributes(browser)).toEqual(["serif", "wide", "small"]);
    const stored = await browser.execute(() => localStorage.getItem("orvane4.editor-prefs.v1"));
    expect(JSON.parse(stored!)).toEqual({ typeface: "serif", measure: "wide", textScale: "small" });
    expect(
      await browser.execute(() =>
        Array.from(document.querySelectorAll(".settings-content button[aria-pressed=true]")).map(
          (b) => b.textContent,
        ),
      ),
    ).toEqual(["System", "Serif", "Small", "Wide"]);
    await shot(app, "appearance-section");

    // Back to the editor as a reload does: the look is read at the page's start too.
    await goTo(browser, "/app");
    await clickNote(browser, note);
    await waitFor(
      "the editor drawn again",
      async () => ((await editorLook(browser))?.width ?? 0) > 0,
    );
    const after = (await editorLook(browser))!;
    expect(before.font).toContain("DejaVu Sans");
    expect(after.font).toContain("DejaVu Serif");
    expect(parseFloat(after.size)).toBeLessThan(parseFloat(before.size));
    expect(after.width).toBeGreaterThan(before.width + 100);
    await shot(app, "appearance-editor-after");

    const home = app.home;
    await app.stop();
    app = await startApp({ home });
    browser = app.browser;
    expect(await rootAttributes(browser)).toEqual(["serif", "wide", "small"]);
    await browser.setWindowSize(1600, 900).catch(() => undefined);
    await clickNote(browser, note);
    await waitFor(
      "the editor after the restart",
      async () => ((await editorLook(browser))?.width ?? 0) > 0,
    );
    expect(await editorLook(browser)).toEqual(after);

    await openSettings(browser, "/app/settings/appearance");
    await choose(browser, "Typeface", "Mono");
    expect((await rootAttributes(browser))[0]).toBe("mono");
  });

  it("chooses the theme with three pressed-state buttons", async () => {
    app = await startApp();
    const { browser } = app;
    await openSettings(browser, "/app/settings/appearance");
    const theme = () =>
      browser.execute(() => [
        document.documentElement.classList.contains("dark"),
        localStorage.getItem("orvane4:theme"),
        Array.from(document.querySelectorAll('[aria-label="Theme"] button')).map(
          (b) => `${b.textContent}:${b.getAttribute("aria-pressed")}`,
        ),
      ]);
    await choose(browser, "Theme", "Dark");
    expect(await theme()).toEqual([true, "dark", ["Light:false", "Dark:true", "System:false"]]);
    await shot(app, "appearance-dark");
    await choose(browser, "Theme", "Light");
    expect(await theme()).toEqual([false, "light", ["Light:true", "Dark:false", "System:false"]]);
    await choose(browser, "Theme", "System");
    const [, key, buttons] = await theme();
    expect(key).toBeNull();
    expect(buttons).toEqual(["Light:false", "Dark:false", "System:true"]);
  });
});

describe("the quick-note shortcut", () => {
  const field = (browser: Browser) => browser.$("#quick-note-shortcut");
  const registered = (browser: Browser) =>
    browser.executeAsync((done: (value: unknown) => void) => {
      (
        window as unknown as { __ORVANE__: { invoke(c: string, a: object): Promise<unknown> } }
      ).__ORVANE__
        .invoke("get_quick_note_shortcut", {})
        .then(done, (error: unknown) => done(`failed: ${String(error)}`));
    });
  const message = (browser: Browser) =>
    browser.execute(
      () => document.querySelector(".settings-shortcut [role=alert]")?.textContent ?? null,
    );
  const settled = (browser: Browser) =>
    waitFor("the shortcut change done", async () => (await field(browser)).isEnabled());
  const settingsFile = (running: RunningApp) =>
    join(running.home, ".config/com.orvane.app/quick-note-shortcut.json");

  it("saves a shortcut, keeps it on a refusal and turns it off", async () => {
    app = await startApp();
    const { browser } = app;
    await openSettings(browser, "/app/settings/account");
    await whenShown(browser, "the shortcut field", () => field(browser));
    await settled(browser);
    expect(await (await field(browser)).getValue()).toBe((await registered(browser)) ?? "");

    await (await field(browser)).setValue("Ctrl+Alt+K");
    await clickWhenUsable(browser, "Save shortcut", () => browser.$("button=Save shortcut"));
    await settled(browser);
    expect(await message(browser)).toBeNull();
    expect(await registered(browser)).toBe("Ctrl+Alt+K");
    expect(readFileSync(settingsFile(app), "utf8")).toBe('"Ctrl+Alt+K"');
    await shot(app, "shortcut-saved");

    await (await field(browser)).setValue("Hyper+Nothing+Here");
    await clickWhenUsable(browser, "Save shortcut", () => browser.$("button=Save shortcut"));
    await settled(browser);
    expect(await message(browser)).toBe("Shortcut unavailable · Choose another");
    expect(await (await field(browser)).getValue()).toBe("Hyper+Nothing+Here");
    expect(await registered(browser)).toBe("Ctrl+Alt+K");
    expect(readFileSync(settingsFile(app), "utf8")).toBe('"Ctrl+Alt+K"');
    await shot(app, "shortcut-refused");

    await clickWhenUsable(browser, "Turn off", () => browser.$("button=Turn off"));
    await settled(browser);
    expect(await (await field(browser)).getValue()).toBe("");
    expect(await registered(browser)).toBeNull();
    expect(readFileSync(settingsFile(app), "utf8")).toBe("null");
  });

  it("turns the shortcut off when an empty field is saved", async () => {
    app = await startApp();
    const { browser } = app;
    await openSettings(browser, "/app/settings/account");
    await whenShown(browser, "the shortcut field", () => field(browser));
    await settled(browser);
    await (await field(browser)).setValue("Ctrl+Alt+J");
    await clickWhenUsable(browser, "Save shortcut", () => browser.$("button=Save shortcut"));
    await settled(browser);
    expect(await registered(browser)).toBe("Ctrl+Alt+J");
    await (await field(browser)).clearValue();
    await browser.execute(() => {
      const input = document.getElementById("quick-note-shortcut") as HTMLInputElement;
      // React reads the value through its own setter: set it as typing does.
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, "   ");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await clickWhenUsable(browser, "Save shortcut", () => browser.$("button=Save shortcut"));
    await settled(browser);
    expect(await registered(browser)).toBeNull();
    expect(existsSync(settingsFile(app)) && readFileSync(settingsFile(app), "utf8")).toBe("null");
  });
});
