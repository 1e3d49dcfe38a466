// Settings › Account and API & MCP in the real application against a throwaway service: inside
// the shell the signed-in card has its Sync row with the account badge, the vault export is not
// offered from the dialog, the e-mail updates switch keeps its value on the service, and a new
// API key is shown once and then listed by its prefix, an AI key is listed only by its hint, and a
// deleted account leaves the window signed out.

import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { startService, type TestService, type TestUser } from "../service/start-service";
import {
  clickWhenUsable,
  startApp,
  waitFor,
  whenShown,
  type Browser,
  type RunningApp,
} from "./harness";
import { signInThroughHook } from "./account-hook";
import { goTo } from "./window-fixture";

let service: TestService;
let user: TestUser;
let app: RunningApp | undefined;

beforeAll(async () => {
  service = await startService();
  user = await service.user();
});
afterAll(async () => {
  await service?.stop();
});
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

const text = (browser: Browser, selector: string) =>
  browser.execute((s: string) => document.querySelector(s)?.textContent ?? null, selector);

describe("Settings › Account in the shell", () => {
  it("shows the signed-in account with its Sync row and keeps the e-mail updates choice", async () => {
    app = await startApp({ service });
    const { browser } = app;
    expect(await signInThroughHook(browser, user)).toBe("signed-in");
    await goTo(browser, "/app/settings/account");
    await waitFor("the signed-in address", async () =>
      (await text(browser, ".settings-account-email")) === user.email ? true : null,
    );
    const rows = await browser.execute(() =>
      Array.from(document.querySelectorAll(".settings-account-card dt"), (dt) => dt.textContent),
    );
    expect(rows).toEqual(["Email", "Session", "Sync"]);
    expect(await text(browser, ".settings-account-card .account-badge")).toBe(
      user.email[0]!.toUpperCase(),
    );

    const exportAll = await browser.$("button=Export everything as an Obsidian vault (.zip)");
    expect(await exportAll.isEnabled()).toBe(false);
    expect(await exportAll.getAttribute("title")).toBe(
      "This build cannot write files from the dialog.",
    );

    const updates = () => browser.$('[role=switch][aria-label="Email updates"]');
    await clickWhenUsable(browser, "the e-mail updates switch", updates);
    await waitFor("e-mail updates on", async () =>
      (await (await updates()).getAttribute("aria-checked")) === "true" ? true : null,
    );
    await app.screenshot("settings-account-shell");
    await goTo(browser, "/app/settings/account");
    await whenShown(browser, "the e-mail updates switch", updates);
    await waitFor("e-mail updates read back on", async () =>
      (await (await updates()).getAttribute("aria-checked")) === "true" ? true : null,
    );
  });

  it("shows a new API key once, then lists it by its prefix", async () => {
    app = await startApp({ service });
    const { browser } = app;
    expect(await signInThroughHook(browser, user)).toBe("signed-in");
    await goTo(browser, "/app/settings/api");
    const name = () => browser.$("#api input[type=text]");
    await whenShown(browser, "the key name field", name);
    await (await name()).setValue("Shell key");
    await clickWhenUsable(browser, "Create key", () => browser.$("button=Create key"));
    const shown = () => browser.$(".settings-created-key");
    await whenShown(browser, "the new key", shown);
    const key = await (await shown()).getText();
    expect(key).toMatch(/^orv_[0-9a-f]{64}$/);
    await waitFor("the key listed by its prefix", async () =>
      (await text(browser, "#api .settings-key-prefix")) === `${key.slice(0, 12)}…` ? true : null,
    );
    await app.screenshot("settings-api-shell");
    await clickWhenUsable(browser, "Done", () => browser.$("button=Done"));
    await waitFor("the key hidden", async () =>
      (await (await shown()).isExisting()) ? null : true,
    );
    const stored = await browser.execute(() => JSON.stringify(Object.entries(localStorage)));
    expect(stored).not.toContain(key);
    expect(await browser.execute(() => document.body.innerHTML)).not.toContain(key);
  });

  it("stores an AI key and lists it only as ···· and its hint", async () => {
    app = await startApp({ service });
    const { browser } = app;
    const secret = "sk-test-" + "7e1a".repeat(6) + "Wk3P";
    expect(await signInThroughHook(browser, user)).toBe("signed-in");
    await goTo(browser, "/app/settings/byok");
    const field = () => browser.$('input[placeholder="Paste your OpenAI API key"]');
    await whenShown(browser, "the OpenAI key field", field);
    expect(await (await field()).getAttribute("type")).toBe("password");
    await (await field()).setValue(secret);
    await clickWhenUsable(browser, "Save", () =>
      browser.$('li[data-provider="openai"]').$("button=Save"),
    );
    await waitFor("the key's hint", async () =>
      (await text(browser, 'li[data-provider="openai"] .settings-key-hint')) === "····Wk3P"
        ? true
        : null,
    );
    await app.screenshot("settings-ai-keys-shell");
    expect(await browser.execute(() => document.body.innerHTML)).not.toContain(secret);
    const stored = await browser.execute(() => JSON.stringify(Object.entries(localStorage)));
    expect(stored).not.toContain(secret);
  });

  it("deletes the account for exactly DELETE and leaves the window signed out", async () => {
    const doomed = await service.user();
    app = await startApp({ service });
    const { browser } = app;
    expect(await signInThroughHook(browser, doomed)).toBe("signed-in");
    await goTo(browser, "/app/settings/account");
    await waitFor("the signed-in address", async () =>
      (await text(browser, ".settings-account-email")) === doomed.email ? true : null,
    );
    const confirm = () =>
      browser.$('//label[text()="Type DELETE to confirm"]/following-sibling::div/input');
    const button = () => browser.$("button=Delete account");
    await whenShown(browser, "the confirmation field", confirm);
    await (await confirm()).setValue("DELETE ");
    expect(await (await button()).isEnabled()).toBe(false);
    await (await confirm()).setValue("DELETE");
    await clickWhenUsable(browser, "Delete account", button);
    await waitFor("the deletion accepted", async () =>
      (await text(browser, "section[aria-labelledby=delete-account-title] [role=status]")) ===
      "Your deletion request was accepted and you have been signed out."
        ? true
        : null,
    );
    // Signed out: the card holds the account badge and no address.
    await waitFor("the card signed out", async () =>
      (await text(browser, ".settings-account-email")) === null ? true : null,
    );
    expect(await browser.execute(() => localStorage.getItem("orvane4:service-session"))).toBeNull();
    await app.screenshot("settings-account-deleted-shell");
  });
});
