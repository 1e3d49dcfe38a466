// What the settings pages reach on the local test service, through the page client: key
// storage that answers only a hint, and an account deletion that ends the session at once;
// a server started without --purge refuses deletion as not ready.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { sharedBrowser } from "../../src/service/testing/windows";
import { startService, type TestService } from "./start-service";

let service: TestService;
let unready: TestService;
beforeAll(async () => {
  service = await startService();
  unready = await startService({ purge: false });
});
afterAll(async () => {
  await service?.stop();
  await unready?.stop();
});

async function signedInPage(on: TestService) {
  const user = await on.user();
  const page = sharedBrowser().openWindow({
    fetch,
    settings: on.settings,
    pageOrigin: on.websiteUrl,
  });
  expect((await page.auth.signInWithPassword(user.email, user.password)).ok).toBe(true);
  return { page, user };
}

describe("settings against the local service", () => {
  it("stores an AI key, answering only its last four characters", async () => {
    const { page } = await signedInPage(service);
    const key = "sk-test-0123456789abcdefWXYZ";
    const stored = await page.rpc("store_byok_key", { p_provider: "openai", p_key: key });
    expect(stored).toMatchObject({
      ok: true,
      value: { provider: "openai", key_hint: "WXYZ", status: "unverified" },
    });
    const listed = await page.rpc("billing_my_byok_keys");
    expect(listed.ok && JSON.stringify(listed.value)).not.toContain(key);
    expect(listed).toMatchObject({ ok: true, value: [{ provider: "openai", key_hint: "WXYZ" }] });
  });

  it("deletes the account: accepted, and the session is over at once", async () => {
    const { page } = await signedInPage(service);
    expect(await page.rpc("account_deletion_readiness")).toEqual({
      ok: true,
      value: { enabled: true },
    });
    const token = page.auth.storedSession()!.access_token;
    const accepted = await page.webApi("/api/account/delete", { body: {} });
    expect(accepted).toEqual({ ok: true, value: { ok: true } });
    const after = await service.call("/rpc/v1/email_preference_get", { body: {}, token });
    expect(after.status).toBe(401);
  });

  it("refuses deletion as not ready without --purge", async () => {
    const { page } = await signedInPage(unready);
    expect(await page.rpc("account_deletion_readiness")).toEqual({
      ok: true,
      value: { enabled: false },
    });
    expect(await page.webApi("/api/account/delete", { body: {} })).toMatchObject({
      ok: false,
      error: { status: 503, code: "account_deletion_not_ready" },
    });
  });
});
