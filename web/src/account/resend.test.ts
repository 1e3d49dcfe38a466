import { describe, expect, it } from "vitest";
import {
  kResendCooldownMs,
  kResendDoneText,
  kResendingLabel,
  resendAndSay,
  resendButton,
} from "./resend";
import { testContext } from "./testing/context";

describe("the resend countdown", () => {
  it("stays disabled for 60 seconds, counting whole seconds down, on a fake clock", () => {
    const start = 1_000_000;
    const seen: Array<[number, string, boolean]> = [];
    // Follow the button as a page would: wake when it says its label changes next.
    let now = start;
    for (;;) {
      const button = resendButton(start, now, false);
      seen.push([now - start, button.label, button.disabled]);
      if (button.nextChangeMs === null) break;
      now += button.nextChangeMs;
    }
    expect(seen).toHaveLength(61);
    expect(seen[0]).toEqual([0, "Resend confirmation in 60s", true]);
    expect(seen[1]).toEqual([1000, "Resend confirmation in 59s", true]);
    expect(seen[59]).toEqual([59_000, "Resend confirmation in 1s", true]);
    expect(seen[60]).toEqual([kResendCooldownMs, "Resend confirmation", false]);
    expect(resendButton(start, start + 59_999, false).label).toBe("Resend confirmation in 1s");
    expect(resendButton(start, start + 1, false).label).toBe("Resend confirmation in 60s");
  });

  it("is free with no cool-down, and busy while sending", () => {
    expect(resendButton(null, 0, false)).toEqual({
      label: "Resend confirmation",
      disabled: false,
      nextChangeMs: null,
    });
    expect(resendButton(null, 0, true)).toMatchObject({ label: kResendingLabel, disabled: true });
    // A start dated ahead (a clock set back) never waits longer than the cool-down.
    expect(resendButton(10_000_000, 0, false).label).toBe("Resend confirmation in 60s");
  });

  it("always ends with the same line, even without a service", async () => {
    expect(await resendAndSay(testContext({ client: null }), "ada@example.test")).toBe(
      kResendDoneText,
    );
  });
});
