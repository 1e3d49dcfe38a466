// The page-side service client against a running service: sign-up with its mailed PKCE link,
// password sign-in shared by two windows, one refresh for both, tables under row-level
// security, stored files, and sign-out reaching the other window.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { kNoVerifierText } from "../../src/service/pkce";
import { kSessionKey } from "../../src/service/session-store";
import { sharedBrowser } from "../../src/service/testing/windows";
import { startService, type TestService } from "./start-service";

let service: TestService;
beforeAll(async () => {
  service = await startService();
});
afterAll(async () => {
  await service?.stop();
});

/** Real fetch, counting the refresh-token requests that pass through it. */
function countingFetch() {
  const counter = { refreshes: 0 };
  const counted: typeof fetch = (input, init) => {
    if (String(input).includes("grant_type=refresh_token")) counter.refreshes += 1;
    return fetch(input, init);
  };
  return { counter, fetch: counted };
}

function browserWindows(count: number) {
  const browser = sharedBrowser();
  const { counter, fetch: counted } = countingFetch();
  const windows = Array.from({ length: count }, () =>
    browser.openWindow({
      fetch: counted,
      settings: service.settings,
      pageOrigin: service.websiteUrl,
    }),
  );
  return { browser, counter, windows };
}

describe("the client against the service", () => {
  it("signs up, and the mailed link signs in only in the browser that asked", async () => {
    const email = `new-${Date.now()}@example.test`;
    const { windows, browser } = browserWindows(2);
    const [page, other] = windows as [(typeof windows)[0], (typeof windows)[0]];
    const signedUp = await page.auth.signUp({
      email,
      password: "correct horse",
      redirectTo: `${service.websiteUrl}/auth/callback`,
    });
    expect(signedUp.ok).toBe(true);
    if (!signedUp.ok) return;
    expect(signedUp.value.session).toBeNull();
    expect(signedUp.value.user.identities?.length).toBe(1);

    const link = new URL((await service.mail(email)).at(-1)!.link);
    expect(link.origin + link.pathname).toBe(`${service.websiteUrl}/auth/callback`);
    const code = link.searchParams.get("code");
    expect(code).toBeTruthy();
    expect(link.searchParams.has("token_hash")).toBe(false);

    // Another browser profile has no verifier for this code.
    const elsewhere = browserWindows(1).windows[0]!;
    const refused = await elsewhere.auth.exchangeCode(code!);
    expect(refused).toMatchObject({ ok: false, error: { message: kNoVerifierText } });

    const heard: string[] = [];
    other.auth.onChange((event) => heard.push(event));
    const exchanged = await page.auth.exchangeCode(code!);
    expect(exchanged.ok).toBe(true);
    expect(exchanged.ok && exchanged.value.user.email).toBe(email);
    expect(heard).toEqual(["SIGNED_IN"]);
    expect(other.auth.storedSession()?.user.email).toBe(email);
    // The flow is over: the verifier is gone, so the link cannot be used again from here.
    expect(browser.storage.getItem("orvane4:service-pkce")).toBeNull();
  });

  it("signs in, refreshes once for two windows, reads tables under row-level security and signs out", async () => {
    const ada = await service.user();
    const bob = await service.user();
    const { browser, counter, windows } = browserWindows(2);
    const [first, second] = windows as [(typeof windows)[0], (typeof windows)[0]];

    const wrong = await first.auth.signInWithPassword(ada.email, "not the password");
    expect(wrong).toMatchObject({
      ok: false,
      error: { status: 400, code: "invalid_credentials", message: "Invalid login credentials" },
    });

    const signedIn = await first.auth.signInWithPassword(ada.email, ada.password);
    expect(signedIn.ok).toBe(true);
    expect(second.auth.storedSession()?.user.id).toBe(ada.id);
    const before = first.auth.storedSession()!;

    const [a, b] = await Promise.all([first.auth.refresh(), second.auth.refresh()]);
    expect(counter.refreshes).toBe(1);
    expect(a.ok && b.ok).toBe(true);
    const rotated = a.ok ? a.value : null;
    expect(rotated?.refresh_token).not.toBe(before.refresh_token);
    expect(b.ok && b.value?.access_token).toBe(rotated?.access_token);
    expect(JSON.parse(browser.storage.getItem(kSessionKey)!).refresh_token).toBe(
      rotated?.refresh_token,
    );
    const user = await second.auth.getUser();
    expect(user.ok && user.value.id).toBe(ada.id);

    // Ada's rows, written through the table and a procedure.
    const inserted = await first.table("workspaces").insert([{ name: "Ada's", is_default: true }]);
    expect(inserted.ok && inserted.value.map((row) => row.name)).toEqual(["Ada's"]);
    const pushed = await second.rpc<Array<{ id: string; applied: boolean }>>("push_documents", {
      docs: [
        {
          id: "hello",
          title: "Hello",
          markdown: "# Hello",
          rev: 1,
          createdAt: 1765843200000,
          updatedAt: 1765843200000,
          deleted: false,
        },
      ],
    });
    expect(pushed.ok && pushed.value).toEqual([
      expect.objectContaining({ id: "hello", applied: true }),
    ]);

    // Bob, in a browser of his own, sees none of them and cannot write as Ada.
    const bobs = browserWindows(1).windows[0]!;
    expect((await bobs.auth.signInWithPassword(bob.email, bob.password)).ok).toBe(true);
    const bobSees = await bobs.table("documents").select({
      filters: [{ column: "id", op: "eq", value: "hello" }],
    });
    expect(bobSees).toEqual({ ok: true, value: { rows: [], nextOffset: null } });
    const asAda = await bobs.table("workspaces").insert([{ user_id: ada.id, name: "Sneaky" }]);
    expect(asAda).toMatchObject({ ok: false, error: { status: 403, code: "42501" } });

    const adaSees = await first.table<{ id: string; markdown: string }>("documents").select({
      columns: ["id", "markdown"],
      order: [{ column: "updated_at_ms" }],
    });
    expect(adaSees).toEqual({
      ok: true,
      value: { rows: [{ id: "hello", markdown: "# Hello" }], nextOffset: null },
    });
    const missing = await first.table("no_such_table").select();
    expect(missing).toMatchObject({ ok: false, error: { code: "42P01" } });

    // Sign-out in one window signs both out, and the old token no longer works.
    const token = second.auth.storedSession()!.access_token;
    const heard: string[] = [];
    second.auth.onChange((event) => heard.push(event));
    expect((await first.auth.signOut()).ok).toBe(true);
    expect(heard).toEqual(["SIGNED_OUT"]);
    expect(second.auth.storedSession()).toBeNull();
    expect((await service.call("/auth/v1/user", { token })).status).toBe(401);
    const signedOutRead = await second.table("documents").select();
    expect(signedOutRead.ok).toBe(false);
  });

  it("stores a file, signs its address and reads it back", async () => {
    const cy = await service.user();
    const page = browserWindows(1).windows[0]!;
    expect((await page.auth.signInWithPassword(cy.email, cy.password)).ok).toBe(true);
    const files = page.storage("attachments");
    const uploaded = await files.upload(
      "notes/a?b.txt",
      new TextEncoder().encode("hi"),
      "text/plain",
    );
    expect(uploaded).toEqual({ ok: true, value: null });
    const again = await files.upload("notes/a?b.txt", new TextEncoder().encode("hi"), "text/plain");
    expect(again).toMatchObject({ ok: false, error: { status: 409, code: "23505" } });
    const read = await files.download("notes/a?b.txt");
    expect(read.ok && (await read.value.text())).toBe("hi");
    const signed = await files.signedUrl("notes/a?b.txt", 60);
    expect(
      signed.ok && signed.value.startsWith(`${service.serviceUrl}/storage/v1/object/sign/`),
    ).toBe(true);
    const plain = await fetch(signed.ok ? signed.value : "");
    expect(await plain.text()).toBe("hi");
  });
});
