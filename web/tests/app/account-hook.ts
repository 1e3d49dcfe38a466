// Signing in through the page's account operations (`window.__ORVANE_ACCOUNT__`), for tests whose
// subject is what a signed-in window shows rather than the sheet that signs in.

import type { TestUser } from "../service/start-service";
import { waitFor, type Browser } from "./harness";

type HookWindow = {
  __ORVANE_ACCOUNT__?: {
    signIn(email: string, password: string): Promise<{ ok: boolean }>;
  };
};

/** Waits for the page's account operations, then signs in: "signed-in", "refused" or the error. */
export async function signInThroughHook(browser: Browser, user: TestUser): Promise<string> {
  await waitFor("the account hook", () =>
    browser.execute(() => !!(window as unknown as HookWindow).__ORVANE_ACCOUNT__),
  );
  return browser.executeAsync(
    (mail: string, secret: string, done: (answer: string) => void) => {
      const hook = (window as unknown as HookWindow).__ORVANE_ACCOUNT__!;
      hook.signIn(mail, secret).then(
        (answer) => done(answer.ok ? "signed-in" : "refused"),
        (error: unknown) => done(String(error)),
      );
    },
    user.email,
    user.password,
  ) as Promise<string>;
}
