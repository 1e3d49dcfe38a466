// The account sheet in the real application: the account row opens it over the window, and a
// build without an online service says there is nothing to sign in to.
import { afterEach, describe, expect, it } from "vitest";
import { clickWhenUsable, startApp, whenGone, whenShown, type RunningApp } from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

const kMenuItem = "//*[@role='menuitem' and normalize-space()='Account']";
const kDialog = "//*[@role='dialog' and .//h2[normalize-space()='Account']]";

describe("the account sheet in the real application", () => {
  it("opens from the account row and closes back to the notes", async () => {
    app = await startApp();
    const { browser } = app;
    await clickWhenUsable(browser, "the account row", ".account-button");
    await clickWhenUsable(browser, "the account menu's Account", kMenuItem);
    await whenShown(browser, "the account sheet", kDialog);
    const text = await (await browser.$(kDialog)).getText();
    expect(text).toContain("Cloud sync is not configured in this build.");
    expect(text).toContain("Your notes stay on this device. There is nothing to sign in to.");
    // Two frames, so the sheet is painted before the picture is taken.
    await browser.execute(
      () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
    );
    await app.screenshot("account-sheet-desktop");
    await clickWhenUsable(
      browser,
      "Back to your notes",
      `${kDialog}//button[normalize-space()='Back to your notes']`,
    );
    await whenGone(browser, "the account sheet", kDialog);
    // The desktop window never waits for sign-in: the shell is there, no gate in front of it.
    expect(await (await browser.$(".app-gate")).isExisting()).toBe(false);
  });
});
