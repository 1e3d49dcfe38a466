import { describe, expect, it } from "vitest";
import { authStateLabel, cloudStateOf, type AuthState } from "./auth-state";
import { invitationTarget } from "./invitation";
import { reportSignUp } from "./sign-up-event";
import { testContext } from "./testing/context";

const signedIn = (email: string | null): AuthState => ({
  kind: "signed-in",
  user: { id: "u1", email, metadata: {} },
  session: { accessToken: "a" },
});

describe("authStateLabel", () => {
  it.each([
    [{ kind: "cloud-off", configured: true }, "Cannot reach the cloud", "off"],
    [{ kind: "cloud-off", configured: false }, "Local only — cloud not configured", "off"],
    [{ kind: "signed-out" }, "Sign in to sync across your devices", "signed-out"],
    [signedIn("ada@example.test"), "ada@example.test · Syncing", "on"],
    [signedIn(null), "Signed in · Syncing", "on"],
  ] as const)("%j → %s", (state, label, cloud) => {
    expect(authStateLabel(state)).toBe(label);
    expect(cloudStateOf({ ok: true, value: state })).toBe(cloud);
  });
});

describe("invitation links", () => {
  const ref = "0123456789abcdef0123456789abcdef";
  it("goes through the referral capture back to sign-up with the sanitised next path", () => {
    const target = invitationTarget(
      `https://orvane.example/auth?ref=${ref}&next=%2F%2Fevil.example`,
      {
        inShell: false,
      },
    );
    const url = new URL(target!, "https://orvane.example");
    expect(url.pathname).toBe("/api/gtm/referral/capture");
    expect(url.searchParams.get("ref")).toBe(ref);
    expect(url.searchParams.get("next")).toBe("/auth?mode=signup&next=%2Fapp");
    const kept = invitationTarget(
      `https://orvane.example/auth?ref=${ref}&next=/app/note%3Fid%3Dx`,
      {
        inShell: false,
      },
    );
    expect(new URL(kept!, "https://orvane.example").searchParams.get("next")).toBe(
      "/auth?mode=signup&next=%2Fapp%2Fnote%3Fid%3Dx",
    );
  });

  it.each([ref.toUpperCase(), ref.slice(1), `${ref}0`, "g".repeat(32), ""])(
    "ignores ref %j",
    (other) => {
      expect(
        invitationTarget(`https://orvane.example/auth?ref=${other}`, { inShell: false }),
      ).toBeNull();
    },
  );

  it("is left alone inside the desktop and phone shells", () => {
    expect(
      invitationTarget(`https://orvane.example/auth?ref=${ref}`, { inShell: true }),
    ).toBeNull();
  });
});

describe("the sign_up event", () => {
  it("goes to the page's tag function once per account", () => {
    const context = testContext({ client: null });
    expect(reportSignUp(context, "u1")).toBe(true);
    expect(reportSignUp(context, "u1")).toBe(false);
    expect(reportSignUp(context, "u2")).toBe(true);
    expect(context.tags).toEqual([
      ["event", "sign_up", { method: "email" }],
      ["event", "sign_up", { method: "email" }],
    ]);
    expect(context.local.getItem("orvane.ga.sign-up.u1")).not.toBeNull();
  });

  it("does nothing on a page without one", () => {
    const context = testContext({ client: null, gtag: () => undefined });
    expect(reportSignUp(context, "u1")).toBe(false);
    expect(context.local.getItem("orvane.ga.sign-up.u1")).toBeNull();
  });
});
