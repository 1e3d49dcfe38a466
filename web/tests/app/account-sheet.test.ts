// The account sheet in the real application: the account row opens it over the window; a build
// without an online service says there is nothing to sign in to, and against a test service the
// sheet signs in and out, words a wrong password and sends account creation to the website.
import { afterAll, afterEach, describe, expect, it } from "vitest";
import { startService, type TestService } from "../service/start-service";
import {
  clickWhenUsable,
  startApp,
  waitFor,
  whenGone,
  whenShown,
  type Browser,
  type RunningApp,
} from "./harness";
import { recordingBrowser } from "./recording-browser";

let app: RunningApp | undefined;
let service: TestService | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});
afterAll(async () => {
  await service?.stop();
});

/** Two frames, so what was just shown is painted before the picture is taken. */
const painted = (browser: Browser) =>
  browser.execute(
    () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
  );

async function openSheet(browser: Browser) {
  await clickWhenUsable(browser, "the account row", ".account-button");
  await clickWhenUsable(browser, "the account menu's Account", kMenuItem);
}

const sheetText = async (browser: Browser) =>
  (await browser.$(kDialog))
    .isExisting()
    .then(async (there) => (there ? (await browser.$(kDialog)).getText() : ""));

const kMenuItem = "//*[@role='menuitem' and normalize-space()='Account']";
const kDialog = "//*[@role='dialog' and contains(@class, 'account-sheet')]";

describe("the account sheet in the real application", () => {
  it("opens from the account row and closes back to the notes", async () => {
    app = await startApp();
    const { browser } = app;
    await openSheet(browser);
    await whenShown(browser, "the account sheet", kDialog);
    const text = await (await browser.$(kDialog)).getText();
    expect(text).toContain("Cloud sync is not configured in this build.");
    expect(text).toContain("Your notes stay on this device. There is nothing to sign in to.");
    await painted(browser);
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

  it("signs in and out against a service, and sends account creation to the website", async () => {
    service = await startService();
    const user = await service.user();
    const recorder = recordingBrowser();
    app = await startApp({ home: recorder.home, service });
    const { browser } = app;
    await openSheet(browser);
    await waitFor("the sheet's sign-in form", async () =>
      (await sheetText(browser)).includes(
        "Your notes, connections and answers follow your account.",
      ),
    );

    await clickWhenUsable(
      browser,
      "Create one on the web",
      `${kDialog}//button[normalize-space()='Create one on the web']`,
    );
    await waitFor("the website's sign-up opened", () =>
      recorder.opened().includes(`${service!.websiteUrl}/auth?mode=signup`) ? true : null,
    );
    await waitFor("the errand's line", async () =>
      (await sheetText(browser)).includes(
        "Finish creating your account in the browser, then come back and sign in here.",
      ),
    );

    const email = await browser.$(`${kDialog}//input[@type='email']`);
    const password = await browser.$(`${kDialog}//input[@placeholder='Enter your password']`);
    const submit = `${kDialog}//button[@type='submit']`;
    await email.setValue(user.email);
    await password.setValue("not the password");
    await clickWhenUsable(browser, "Sign in", submit);
    await waitFor("the wrong password's words", async () =>
      (await sheetText(browser)).includes("Email or password is incorrect."),
    );
    await painted(browser);
    await app.screenshot("account-sheet-desktop-refused");

    await password.setValue(user.password);
    await clickWhenUsable(browser, "Sign in", submit);
    await waitFor("the signed-in sheet", async () => {
      const text = await sheetText(browser);
      return text.includes("Signed in as") && text.includes(user.email);
    });
    await painted(browser);
    await app.screenshot("account-sheet-desktop-signed-in");
    await waitFor("the badge's initial", async () =>
      (await (await browser.$(".account-button .account-badge-round")).isExisting())
        ? (await browser.$(".account-button .account-badge-round")).getText()
        : null,
    ).then((initial) => expect(initial).toBe(user.email[0]!.toUpperCase()));

    await clickWhenUsable(browser, "Sign out", `${kDialog}//button[normalize-space()='Sign out']`);
    await waitFor("the sign-in form again", async () =>
      (await sheetText(browser)).includes(
        "Your notes, connections and answers follow your account.",
      ),
    );
  });
});
