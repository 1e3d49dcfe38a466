import { describe, expect, it } from "vitest";
import { createAppState } from "../window/app-state";
import { followAccount, kAccountHook, type AccountHook } from "./follow-account";
import { testContext } from "./testing/context";

const cloudOffContext = () => Promise.resolve(testContext({ client: null, configured: false }));
const settle = () => new Promise((done) => setTimeout(done, 0));

describe("followAccount", () => {
  it("follows once the page's context is made, and never after the window went", async () => {
    const target = {};
    const early = createAppState();
    early.update({ cloud: "unknown" });
    followAccount(early, cloudOffContext, target)();
    await settle();
    expect(early.get().cloud).toBe("unknown");
    expect(kAccountHook in target).toBe(false);

    const state = createAppState();
    state.update({ cloud: "unknown" });
    const stop = followAccount(state, cloudOffContext, target);
    await settle();
    expect(state.get().cloud).toBe("off");
    stop();
  });

  it("drives the window made last: a remounted window replaces the one that went", async () => {
    const target: Record<string, unknown> = {};
    const first = createAppState();
    const stopFirst = followAccount(first, cloudOffContext, target);
    await settle();
    const hook = target[kAccountHook] as AccountHook;
    stopFirst();
    expect(hook.state()).toEqual({ cloud: "unknown", email: null });
    expect(await hook.signOut()).toEqual({
      ok: false,
      message: "No window follows the account yet.",
    });

    const second = createAppState();
    second.update({ cloud: "error" });
    const stopSecond = followAccount(second, cloudOffContext, target);
    await settle();
    expect(target[kAccountHook]).toBe(hook);
    expect(hook.state()).toEqual({ cloud: "off", email: null });
    // Without a service the sign-in fails as the sheet words it, and the state stays.
    expect(await hook.signIn("a@example.test", "pw")).toEqual({
      ok: false,
      message: "Something went wrong. Try again.",
    });
    expect(await hook.signOut()).toEqual({ ok: true, cloud: "off" });
    expect(await hook.check()).toEqual({ ok: true, cloud: "off" });
    stopSecond();
  });
});
