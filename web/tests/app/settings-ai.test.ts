// Settings › AI in the real application against a test service: the device's record against the
// account copy in the user's metadata, the conflict and its settling on both sides, a change
// written to both, and the "local" record while signed out.

import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { startService, type TestService, type TestUser } from "../service/start-service";
import { goTo } from "./window-fixture";
import {
  clickWhenUsable,
  startApp,
  waitFor,
  whenShown,
  type Browser,
  type RunningApp,
} from "./harness";
import { signInThroughHook } from "./account-hook";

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

async function signedIn(): Promise<RunningApp> {
  const running = await startApp({
    service: {
      serviceUrl: service.serviceUrl,
      publishableKey: service.publishableKey,
      websiteUrl: service.websiteUrl,
    },
  });
  expect(await signInThroughHook(running.browser, user)).toBe("signed-in");
  return running;
}

/** The account copy as the service keeps it, read with the page's own session. */
const accountCopy = (browser: Browser) =>
  browser.executeAsync(
    (url: string, key: string, done: (copy: unknown) => void) => {
      const session = JSON.parse(localStorage.getItem("orvane4:service-session")!) as {
        access_token: string;
      };
      fetch(`${url}/auth/v1/user`, {
        headers: { apikey: key, authorization: `Bearer ${session.access_token}` },
      })
        .then((r) => r.json())
        .then((u: { user_metadata?: { orvane_ai?: unknown } }) =>
          done(u.user_metadata?.orvane_ai ?? null),
        )
        .catch((error: unknown) => done(String(error)));
    },
    service.serviceUrl,
    service.publishableKey,
  );

const setAccountCopy = (browser: Browser, copy: object) =>
  browser.executeAsync(
    (url: string, key: string, value: object, done: (status: number) => void) => {
      const session = JSON.parse(localStorage.getItem("orvane4:service-session")!) as {
        access_token: string;
      };
      fetch(`${url}/auth/v1/user`, {
        method: "PUT",
        headers: {
          apikey: key,
          authorization: `Bearer ${session.access_token}`,
          "content-type": "application/json",
        },
        body: JSON.stringify({ data: { orvane_ai: value } }),
      }).then(
        (r) => done(r.status),
        () => done(0),
      );
    },
    service.serviceUrl,
    service.publishableKey,
    copy,
  );

const deviceRecord = (browser: Browser, account: string) =>
  browser.execute((key: string) => {
    const text = localStorage.getItem("orvane4.ai-prefs.v1");
    return text
      ? ((JSON.parse(text) as { accounts: Record<string, unknown> }).accounts[key] ?? null)
      : null;
  }, account);

const controls = (browser: Browser) =>
  browser.execute(() => {
    const select = document.querySelector(".settings-content select") as HTMLSelectElement | null;
    const toggle = document.querySelector(
      ".settings-content input[role=switch]",
    ) as HTMLInputElement | null;
    return select && toggle
      ? {
          action: select.value,
          actionDisabled: select.disabled,
          autoRun: toggle.checked,
          autoRunDisabled: toggle.disabled,
        }
      : null;
  });

describe("Settings › AI", () => {
  it("shows the conflict of a device on Keep original with an account on Clean up, and settles it on both sides", async () => {
    app = await signedIn();
    const { browser } = app;
    expect(await setAccountCopy(browser, { defaultAction: "cleanup", autoRun: true })).toBe(200);
    await browser.execute((id: string) => {
      localStorage.setItem(
        "orvane4.ai-prefs.v1",
        JSON.stringify({
          accounts: { [id]: { defaultAction: "raw", explicit: true, autoRun: true } },
        }),
      );
    }, user.id);
    await goTo(browser, "/app/settings/ai");
    const conflict = await whenShown(browser, "the conflict", ".settings-conflict");
    expect(await conflict.$("p").getText()).toBe(
      "This device was set to Keep original. Your account uses Clean up.",
    );
    expect(await controls(browser)).toEqual({
      action: "raw",
      actionDisabled: true,
      autoRun: false,
      autoRunDisabled: true,
    });
    await app.screenshot("settings-ai-conflict");

    await clickWhenUsable(browser, "Use Clean up", () => browser.$("button=Use Clean up"));
    await waitFor(
      "the controls usable",
      async () => (await controls(browser))?.actionDisabled === false,
    );
    expect(await browser.$(".settings-conflict").isExisting()).toBe(false);
    expect(await controls(browser)).toEqual({
      action: "cleanup",
      actionDisabled: false,
      autoRun: true,
      autoRunDisabled: false,
    });
    expect(await deviceRecord(browser, user.id)).toMatchObject({
      defaultAction: "cleanup",
      autoRun: true,
      explicit: true,
    });
    expect(await accountCopy(browser)).toEqual({ defaultAction: "cleanup", autoRun: true });

    // A change goes to both sides.
    await (await browser.$(".settings-content select")).selectByAttribute("value", "top-summary");
    await waitFor(
      "the account copy changed",
      async () =>
        JSON.stringify(await accountCopy(browser)) ===
        JSON.stringify({ defaultAction: "top-summary", autoRun: true }),
    );
    expect(await deviceRecord(browser, user.id)).toMatchObject({ defaultAction: "top-summary" });
    await app.screenshot("settings-ai-settled");
  });

  it("edits the local record while signed out", async () => {
    app = await startApp();
    const { browser } = app;
    await goTo(browser, "/app/settings/ai");
    await waitFor(
      "the controls usable",
      async () => (await controls(browser))?.actionDisabled === false,
    );
    await (await browser.$(".settings-content select")).selectByAttribute("value", "proofread");
    await waitFor(
      "the local record",
      async () =>
        ((await deviceRecord(browser, "local")) as { defaultAction?: string } | null)
          ?.defaultAction === "proofread",
    );
    expect(await deviceRecord(browser, "local")).toMatchObject({ explicit: true });
  });
});
