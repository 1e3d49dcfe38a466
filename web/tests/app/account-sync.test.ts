// The account's notes in the real application against a throwaway service: once signed in, the
// window's account store runs its first cycle against the service and the account row says so;
// signing out drops the store and the label with it.

import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { startService, type TestService, type TestUser } from "../service/start-service";
import { signInThroughHook } from "./account-hook";
import { startApp, waitFor, whenGone, type RunningApp } from "./harness";

type HookWindow = { __ORVANE_ACCOUNT__?: { signOut(): Promise<{ ok: boolean }> } };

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

describe("account sync in the real application", () => {
  it("shows the account as synced once signed in, and nothing once signed out", async () => {
    app = await startApp({ service });
    const { browser } = app;
    expect(await browser.$(".sync-label").isExisting()).toBe(false);
    expect(await signInThroughHook(browser, user)).toBe("signed-in");
    const label = await waitFor("the account row to say the account is synced", async () => {
      const element = await browser.$(".sync-label");
      if (!(await element.isExisting())) throw new Error("no label yet");
      // The element's own text, as the page holds it.
      const text = await browser.execute(
        () => document.querySelector(".sync-label")?.textContent ?? "",
      );
      if (text !== "Synced")
        throw new Error(`the label says ${text} (${await element.getAttribute("title")})`);
      return text;
    });
    expect(label).toBe("Synced");
    const shown = await browser.execute(() => {
      const label = document.querySelector(".sync-label")!.getBoundingClientRect();
      const aside = document.querySelector("aside.sidebar") as HTMLElement | null;
      return { width: label.width, height: label.height, asideHidden: aside?.hidden ?? null };
    });
    // Laid out in the open sidebar, not merely present in the page.
    expect(shown.asideHidden).toBe(false);
    expect(shown.width).toBeGreaterThan(0);
    expect(await browser.$(".sync-dot").getAttribute("class")).toBe("sync-dot");
    const signedOut = await browser.executeAsync((done: (ok: boolean) => void) => {
      const hook = (window as unknown as HookWindow).__ORVANE_ACCOUNT__!;
      hook.signOut().then(
        (answer) => done(answer.ok),
        () => done(false),
      );
    });
    expect(signedOut).toBe(true);
    await whenGone(browser, "the sync label", ".sync-label");
  });
});
