// The account in the real application against a throwaway service: the boot record carries the
// service's settings to the page, every window's state follows the one stored session (a
// sign-in or sign-out in one window reaches the other through the storage event), and a
// restart on the same storage comes back signed in. Signing in goes through the account's
// operations in the page (`window.__ORVANE_ACCOUNT__`), not through the account sheet.

import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { startService, type TestService, type TestUser } from "../service/start-service";
import { openSecondWindow, startApp, waitFor, type Browser, type RunningApp } from "./harness";

interface AccountHookState {
  cloud: string;
  email: string | null;
}
type HookAnswer = { ok: true; cloud: string } | { ok: false; message: string };
type HookWindow = {
  __ORVANE_ACCOUNT__?: {
    state(): AccountHookState;
    signIn(email: string, password: string): Promise<HookAnswer>;
    signOut(): Promise<HookAnswer>;
  };
};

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

const accountState = (browser: Browser) =>
  browser.execute(() => (window as unknown as HookWindow).__ORVANE_ACCOUNT__?.state() ?? null);

/** Waits until this window's state is `cloud` and answers it. */
const whenCloud = (browser: Browser, cloud: string, where: string) =>
  waitFor(`${where} to be ${cloud}`, async () => {
    const state = await accountState(browser);
    return state?.cloud === cloud ? state : null;
  });

const callHook = (browser: Browser, action: string, email = "", password = "") =>
  browser.executeAsync(
    (act: string, mail: string, secret: string, done: (answer?: HookAnswer | string) => void) => {
      const hook = (window as unknown as HookWindow).__ORVANE_ACCOUNT__;
      if (!hook) return done("no account hook");
      const run = act === "signIn" ? hook.signIn(mail, secret) : hook.signOut();
      run.then(done, (error: unknown) => done(String(error)));
    },
    action,
    email,
    password,
  );

describe("the account in the real application", () => {
  it("hands the service's settings to the page, frozen, and follows the sign-in state", async () => {
    app = await startApp({ service });
    const { browser } = app;
    const boot = await browser.execute(() => {
      const bridge = (
        window as unknown as { __ORVANE__: { service?: Record<string, string> | null } }
      ).__ORVANE__;
      const held = bridge.service;
      let replaced: boolean;
      try {
        (held as Record<string, string>).serviceUrl = "http://elsewhere.example";
        replaced = held?.serviceUrl === "http://elsewhere.example";
      } catch {
        replaced = false;
      }
      return { service: held, frozen: Object.isFrozen(held), replaced };
    });
    expect(boot).toEqual({
      service: {
        serviceUrl: service.serviceUrl,
        publishableKey: service.publishableKey,
        websiteOrigin: service.websiteUrl,
      },
      frozen: true,
      replaced: false,
    });
    expect(await whenCloud(browser, "signed-out", "the window")).toEqual({
      cloud: "signed-out",
      email: null,
    });

    const wrong = await callHook(browser, "signIn", user.email, `${user.password}-wrong`);
    expect(wrong).toEqual({ ok: false, message: "Email or password is incorrect." });
    expect((await accountState(browser))?.cloud).toBe("signed-out");

    expect(await callHook(browser, "signIn", user.email, user.password)).toMatchObject({
      ok: true,
    });
    expect(await whenCloud(browser, "on", "the window")).toEqual({
      cloud: "on",
      email: user.email,
    });
    await app.screenshot("account-signed-in");
  });

  it("keeps every window on one session: a second window, sign-out in one, a restart", async () => {
    app = await startApp({ service });
    const { browser } = app;
    await whenCloud(browser, "signed-out", "the first window");
    const { first, second } = await openSecondWindow(app);
    await browser.switchToWindow(second);
    await whenCloud(browser, "signed-out", "the second window");

    // Signed in in the first window: the second, already settled, hears it through the stored
    // session's storage event.
    await browser.switchToWindow(first);
    expect(await callHook(browser, "signIn", user.email, user.password)).toMatchObject({
      ok: true,
    });
    await browser.switchToWindow(second);
    expect(await whenCloud(browser, "on", "the second window")).toEqual({
      cloud: "on",
      email: user.email,
    });
    await app.screenshot("account-second-window");

    // Signed out in the second window: the first follows.
    expect(await callHook(browser, "signOut")).toEqual({ ok: true, cloud: "signed-out" });
    await browser.switchToWindow(first);
    expect((await whenCloud(browser, "signed-out", "the first window")).email).toBeNull();

    // Signed in again, then the application ends and starts on the same storage.
    expect(await callHook(browser, "signIn", user.email, user.password)).toMatchObject({
      ok: true,
    });
    await whenCloud(browser, "on", "the first window");
    const home = app.home;
    await app.stop();
    app = await startApp({ service, home });
    expect(await whenCloud(app.browser, "on", "the window after a restart")).toEqual({
      cloud: "on",
      email: user.email,
    });
    await app.screenshot("account-after-restart");
  });

  it("runs with the cloud off when the application is given no service", async () => {
    app = await startApp();
    const { browser } = app;
    expect(
      await browser.execute(
        () => (window as unknown as { __ORVANE__: { service?: unknown } }).__ORVANE__.service,
      ),
    ).toBeNull();
    expect(await whenCloud(browser, "off", "the window")).toEqual({ cloud: "off", email: null });
  });
});
