// Settings › Account and Settings › Connections in Chromium against a running service: the
// signed-in card, the e-mail updates switch kept by the service, the deletion's confirmation and
// its sign-out of every window, an API key shown once and then listed by its prefix, an AI key
// listed as "····" and its hint, and no secret in the page's storage or console.

import { fileURLToPath } from "node:url";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { ServiceSettings } from "../../src/service/settings";
import { startService, type TestService, type TestUser } from "../service/start-service";
import { launchBrowser, openPage, type TestPage } from "./browser";
import { buildHarness } from "./harness/build";
import { serveStatic, type StaticServer } from "./serve";

let server: StaticServer;
let browser: Browser;
let service: TestService;

beforeAll(async () => {
  const harness = await buildHarness();
  server = await serveStatic(fileURLToPath(new URL("../../out", import.meta.url)), harness);
  service = await startService({ args: ["--allow-origin", server.origin] });
  browser = await launchBrowser();
}, 180_000);

afterAll(async () => {
  await browser?.close();
  await server?.close();
  await service?.stop();
});

interface Setup {
  settings: ServiceSettings | null;
  section: "account" | "connections";
  nativeShell?: boolean;
  exportReady?: boolean;
}

/** The harness page of one section, with every console line it writes kept. */
async function openSection(setup: Setup): Promise<TestPage & { console: string[] }> {
  const p = await openPage(browser, `${server.origin}/harness/settings.html`);
  const lines: string[] = [];
  p.page.on("console", (message) => lines.push(message.text()));
  await p.context.addInitScript((value) => (window.__settingsHarness = value), setup);
  // On the profile, so a second window of it gets the same setup.
  await p.page.reload();
  return Object.assign(p, { console: lines });
}

const eventually = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 15_000 });

async function signInAs(page: Page, user: TestUser) {
  await page.waitForFunction(() => typeof window.__signIn === "function");
  expect(
    await page.evaluate(([e, p]) => window.__signIn!(e!, p!), [user.email, user.password]),
  ).toBe("signed-in");
}

const card = (page: Page) => page.locator(".settings-account-card");
const stored = (page: Page) => page.evaluate(() => JSON.stringify(Object.entries(localStorage)));

/** Answers the procedure `name` on this page with a failure of the service's own shape. */
const refuse = (page: Page, name: string, status: number, code: string, message: string) =>
  page.route(`${service.serviceUrl}/rpc/v1/${name}`, (route) =>
    route.fulfill({
      status,
      contentType: "application/json",
      headers: { "access-control-allow-origin": server.origin },
      body: JSON.stringify({ status, code, message, details: null }),
    }),
  );
const missing = (page: Page, name: string) =>
  refuse(page, name, 404, "42883", `function api.${name} does not exist`);

describe("Settings › Account", () => {
  it("shows the signed-in account and keeps the e-mail updates choice on the service", async () => {
    const user = await service.user();
    const p = await openSection({ settings: service.settings, section: "account" });
    try {
      const page = p.page;
      await eventually(() => card(page).textContent()).toContain(
        "You're not signed in — sign in to sync and manage your account.",
      );
      await signInAs(page, user);
      await eventually(() => page.locator(".settings-account-email").textContent()).toBe(
        user.email,
      );
      await expect(card(page).getByRole("button", { name: "Sign out" }).isEnabled()).resolves.toBe(
        true,
      );

      const updates = page.getByRole("switch", { name: "Email updates" });
      await eventually(() => updates.isEnabled()).toBe(true);
      expect(await updates.getAttribute("aria-checked")).toBe("false");
      expect(
        await page.getByText("Choose one reminder on your second day.", { exact: false }).count(),
      ).toBe(1);
      await updates.click();
      await eventually(() => updates.getAttribute("aria-checked")).toBe("true");
      await page.screenshot({
        path: "test-results/settings-account-signed-in.png",
        fullPage: true,
      });

      // Read again from the service in a fresh page of the same profile.
      await page.reload();
      const again = page.getByRole("switch", { name: "Email updates" });
      await eventually(() => again.getAttribute("aria-checked")).toBe("true");
      await eventually(() => again.isEnabled()).toBe(true);
      await again.click();
      await eventually(() => again.getAttribute("aria-checked")).toBe("false");

      // Notifications stay off and disabled until a controller exists.
      const notifications = page.getByRole("switch", { name: "Notifications" });
      expect(await notifications.isDisabled()).toBe(true);
      expect(await notifications.getAttribute("aria-checked")).toBe("false");
      // In a browser with no editor ready the whole export waits for one.
      const exportAll = page.getByRole("button", {
        name: "Export everything as an Obsidian vault (.zip)",
      });
      expect(await exportAll.isDisabled()).toBe(true);
      expect(await exportAll.getAttribute("title")).toBe(
        "Open a note first — the editor prepares the export.",
      );
      expect(p.errors).toEqual([]);
    } finally {
      await p.close();
    }
  }, 120_000);

  it("deletes the account only for exactly DELETE and signs every window out", async () => {
    const user = await service.user();
    const p = await openSection({ settings: service.settings, section: "account" });
    try {
      const page = p.page;
      await signInAs(page, user);
      const second = await p.context.newPage();
      await second.goto(`${server.origin}/harness/settings.html`);
      await eventually(() => second.locator(".settings-account-email").textContent()).toBe(
        user.email,
      );

      const field = page.getByLabel("Type DELETE to confirm");
      const button = page.getByRole("button", { name: "Delete account" });
      await eventually(() => field.isEnabled()).toBe(true);
      for (const typed of ["delete", "DELETE ", " DELETE", "DELET"]) {
        await field.fill(typed);
        expect(await button.isDisabled(), typed).toBe(true);
      }
      await field.fill("DELETE");
      expect(await button.isEnabled()).toBe(true);
      await page.screenshot({ path: "test-results/settings-account-delete.png", fullPage: true });
      const requests: string[] = [];
      page.on("request", (request) => {
        if (request.url().endsWith("/api/account/delete") && request.method() === "POST")
          requests.push(request.url());
      });
      // A second click while the first request runs sends nothing.
      await button.dblclick();
      await eventually(() => page.getByRole("status").last().textContent()).toBe(
        "Your deletion request was accepted and you have been signed out.",
      );
      await eventually(() => card(page).textContent()).toContain("You're not signed in");
      await eventually(() => card(second).textContent()).toContain("You're not signed in");
      expect(requests).toHaveLength(1);
      expect(await page.evaluate(() => localStorage.getItem("orvane4:service-session"))).toBeNull();
      // The account is gone for the service too.
      expect(
        await page.evaluate(([e, pw]) => window.__signIn!(e!, pw!), [user.email, user.password]),
      ).not.toBe("signed-in");
      await page.screenshot({ path: "test-results/settings-account-deleted.png", fullPage: true });
    } finally {
      await p.close();
    }
  }, 120_000);

  it("hides what the service lacks and words what it refuses", async () => {
    const user = await service.user();
    const p = await openSection({ settings: service.settings, section: "account" });
    try {
      const page = p.page;
      await signInAs(page, user);
      await eventually(() => page.getByRole("switch", { name: "Email updates" }).isEnabled()).toBe(
        true,
      );
      await refuse(page, "email_preference_set", 500, "XX000", "the mail table is locked");
      await page.getByRole("switch", { name: "Email updates" }).click();
      await eventually(() => card(page).getByRole("alert").textContent()).toBe(
        "Couldn't save your email preference. Try again.",
      );
      expect(
        await page.getByRole("switch", { name: "Email updates" }).getAttribute("aria-checked"),
      ).toBe("false");

      await missing(page, "email_preference_get");
      await refuse(page, "account_deletion_readiness", 500, "XX000", "down");
      await page.reload();
      await eventually(() => page.locator(".settings-account-email").textContent()).toBe(
        user.email,
      );
      await eventually(() => page.locator(".settings-account-card").textContent()).not.toContain(
        "Loading…",
      );
      expect(await page.getByRole("switch", { name: "Email updates" }).count()).toBe(0);
      await eventually(() =>
        page.getByText("Account deletion is temporarily unavailable", { exact: false }).count(),
      ).toBe(1);
      expect(await page.getByLabel("Type DELETE to confirm").isDisabled()).toBe(true);
    } finally {
      await p.close();
    }
  }, 120_000);

  it("inside the desktop shell offers the account badge and no vault export", async () => {
    const p = await openSection({
      settings: service.settings,
      section: "account",
      nativeShell: true,
      exportReady: true,
    });
    try {
      const page = p.page;
      await eventually(() => card(page).getByRole("button", { name: "Account" }).count()).toBe(1);
      const exportAll = page.getByRole("button", {
        name: "Export everything as an Obsidian vault (.zip)",
      });
      expect(await exportAll.isDisabled()).toBe(true);
      expect(await exportAll.getAttribute("title")).toBe(
        "This build cannot write files from the dialog.",
      );
    } finally {
      await p.close();
    }
  }, 60_000);

  it("in a browser opens the export once the editor is ready; without a service says so", async () => {
    const p = await openSection({ settings: null, section: "account", exportReady: true });
    try {
      const page = p.page;
      await eventually(() => card(page).textContent()).toContain(
        "Local only — cloud is not available in this build.",
      );
      await page
        .getByRole("button", { name: "Export everything as an Obsidian vault (.zip)" })
        .click();
      expect(await page.evaluate(() => window.__exportsOpened)).toBe(1);
      await page.screenshot({
        path: "test-results/settings-account-cloud-off.png",
        fullPage: true,
      });
    } finally {
      await p.close();
    }
  }, 60_000);
});

/** An outside app the user approved, as the consent page records it (read-only). */
async function approveApp(user: TestUser, clientId: string, name: string) {
  const back = "http://127.0.0.1:9/callback";
  const registered = await service.call("/__test/oauth-clients", {
    body: { id: clientId, name, redirect_uris: [back] },
  });
  expect(registered.ok).toBe(true);
  const query = new URLSearchParams({
    client_id: clientId,
    redirect_uri: back,
    scope: "notes:read notes:write",
    state: "st-1",
    code_challenge: "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM",
    code_challenge_method: "S256",
  });
  const started = await fetch(`${service.serviceUrl}/auth/v1/oauth/authorize?${query}`, {
    headers: { apikey: service.publishableKey },
    redirect: "manual",
  });
  const id = new URL(started.headers.get("location")!).searchParams.get("authorization_id")!;
  const session = await service.call("/auth/v1/token?grant_type=password", {
    body: { email: user.email, password: user.password },
  });
  const token = ((await session.json()) as { access_token: string }).access_token;
  const steps = [
    await service.call(`/auth/v1/oauth/authorizations/${id}`, { method: "GET", token }),
    await service.call("/rpc/v1/api_oauth_grant_set", {
      body: { p_client_id: clientId, p_scopes: ["notes:read"] },
      token,
    }),
    await service.call(`/auth/v1/oauth/authorizations/${id}/consent`, {
      body: { action: "approve" },
      token,
    }),
  ];
  expect(steps.map((step) => step.status)).toEqual([200, 200, 200]);
}

describe("Settings › Connections", () => {
  it("shows a new API key once, then lists it by its prefix", async () => {
    const user = await service.user();
    const p = await openSection({ settings: service.settings, section: "connections" });
    try {
      const page = p.page;
      await eventually(() => page.locator("#api").textContent()).toContain(
        "Sign in to use API keys. Until then your notes stay in this browser.",
      );
      await signInAs(page, user);
      await eventually(() => page.locator("#api").textContent()).toContain("No keys yet.");
      await page.getByRole("button", { name: "Connect to Claude.ai" }).click();
      await eventually(() => page.locator("#api").textContent()).toContain(
        "Add this connector URL in Claude.ai, then approve Orvane when it opens.",
      );
      expect(await page.locator(".settings-connector-url").textContent()).toBe(
        `${service.settings.websiteOrigin}/api/mcp`,
      );
      await page.getByText("Claude Code setup").click();
      await page.getByText("Manual setup and endpoints").click();
      expect(await page.locator("#api").textContent()).toContain(
        `claude mcp add --transport http orvane ${service.settings.websiteOrigin}/api/mcp`,
      );
      expect(await page.locator("#api").textContent()).toContain(
        `${service.settings.websiteOrigin}/api/mcp/readonly`,
      );
      await page.screenshot({ path: "test-results/settings-api-setup.png", fullPage: true });
      const create = page.getByRole("button", { name: "Create key" });
      expect(await create.isDisabled()).toBe(true);
      await page.getByLabel("Key name").fill("Laptop CLI");
      await page.getByLabel("Access").selectOption({ label: "Read & write" });
      await create.click();
      const shown = page.locator(".settings-created-key");
      await eventually(() => shown.count()).toBe(1);
      const key = (await shown.textContent()) ?? "";
      expect(key).toMatch(/^orv_[0-9a-f]{64}$/);
      const row = page.locator("#api li", { hasText: "Laptop CLI" });
      await eventually(() => row.textContent()).toContain(`${key.slice(0, 12)}…`);
      expect(await row.textContent()).toContain("Read & write");
      expect(await row.textContent()).toContain("never used");
      await page.screenshot({ path: "test-results/settings-api-new-key.png", fullPage: true });

      await page.getByRole("button", { name: "Done" }).click();
      await eventually(() => shown.count()).toBe(0);
      await page.reload();
      await eventually(() => page.locator("#api li", { hasText: "Laptop CLI" }).count()).toBe(1);
      expect(await page.content()).not.toContain(key);
      expect(await stored(page)).not.toContain(key);
      expect(p.console.join("\n")).not.toContain(key);

      // Revoked in another window first: this one says so and does not load the list again.
      const other = await p.context.newPage();
      await other.goto(`${server.origin}/harness/settings.html`);
      const otherRow = other.locator("#api li", { hasText: "Laptop CLI" });
      await otherRow.getByRole("button", { name: "Revoke" }).click();
      await eventually(() => other.locator("#api").textContent()).toContain(
        "Key revoked. Tools that used it lose access with their next request.",
      );
      await eventually(() => other.locator("#api").textContent()).toContain("No keys yet.");
      const listed: string[] = [];
      page.on("request", (request) => {
        if (request.url().endsWith("/rpc/v1/api_my_keys")) listed.push(request.url());
      });
      await page
        .locator("#api li", { hasText: "Laptop CLI" })
        .getByRole("button", { name: "Revoke" })
        .click();
      await eventually(() => page.locator("#api").textContent()).toContain(
        "That key was already revoked.",
      );
      expect(listed).toEqual([]);
    } finally {
      await p.close();
    }
  }, 120_000);

  it("says when keys and apps are not switched on, and loads again on Retry", async () => {
    const user = await service.user();
    const p = await openSection({ settings: service.settings, section: "connections" });
    try {
      const page = p.page;
      await missing(page, "api_my_oauth_grants");
      await missing(page, "billing_my_byok_keys");
      await refuse(page, "api_my_keys", 500, "XX000", "keys are resting");
      await signInAs(page, user);
      await eventually(() => page.locator("#api").textContent()).toContain(
        "Connecting apps isn't switched on for this account yet.",
      );
      await eventually(() => page.locator("#byok").textContent()).toContain(
        "Key storage isn't switched on for this account yet — nothing to do here for now.",
      );
      await eventually(() => page.locator("#api").textContent()).toContain(
        "Couldn't load your keys.",
      );
      await page.unroute(`${service.serviceUrl}/rpc/v1/api_my_keys`);
      await page.locator("#api").getByRole("button", { name: "Retry" }).click();
      await eventually(() => page.locator("#api").textContent()).toContain("No keys yet.");
      await page.screenshot({ path: "test-results/settings-connections-off.png", fullPage: true });
    } finally {
      await p.close();
    }
  }, 120_000);

  it("lists an approved app and disconnects it", async () => {
    const user = await service.user();
    await approveApp(user, "cli-tool-of-ada", "Tool of Ada");
    const p = await openSection({ settings: service.settings, section: "connections" });
    try {
      const page = p.page;
      await signInAs(page, user);
      const row = page.locator("#api li", { hasText: "Tool of Ada" });
      await eventually(() => row.count()).toBe(1);
      expect(await row.textContent()).toContain("cli-tool… · Read-only · never used");
      await row.getByRole("button", { name: "Disconnect" }).click();
      await eventually(() => page.locator("#api").textContent()).toContain(
        "App disconnected. It loses access with its next request.",
      );
      await eventually(() => page.locator("#api").textContent()).toContain("No apps connected.");
    } finally {
      await p.close();
    }
  }, 120_000);

  it("stores an AI key, lists it as ···· and its hint, and keeps it nowhere in the page", async () => {
    const user = await service.user();
    const secret = "sk-test-" + "4d2c".repeat(6) + "Zq9X";
    const p = await openSection({ settings: service.settings, section: "connections" });
    try {
      const page = p.page;
      await signInAs(page, user);
      const field = page.getByPlaceholder("Paste your OpenAI API key");
      await eventually(() => field.count()).toBe(1);
      expect(await field.getAttribute("type")).toBe("password");
      await field.fill(secret);
      await page
        .locator('li[data-provider="openai"]')
        .getByRole("button", { name: "Save" })
        .click();
      await eventually(() => page.locator("#byok").textContent()).toContain(
        "Key saved — verification runs when providers are connected.",
      );
      const row = page.locator('li[data-provider="openai"]');
      await eventually(() => row.locator(".settings-key-hint").textContent()).toBe("····Zq9X");
      // The other providers still offer an empty field.
      expect(await page.getByPlaceholder("Paste your Anthropic API key").inputValue()).toBe("");
      await page.screenshot({ path: "test-results/settings-ai-keys.png", fullPage: true });
      expect(await page.content()).not.toContain(secret);
      expect(await stored(page)).not.toContain(secret);
      expect(p.console.join("\n")).not.toContain(secret);

      // A key the service refuses: the field is emptied all the same.
      const anthropic = page.getByPlaceholder("Paste your Anthropic API key");
      await anthropic.fill("short");
      await page
        .locator('li[data-provider="anthropic"]')
        .getByRole("button", { name: "Save" })
        .click();
      await eventually(() => page.locator("#byok").textContent()).toContain(
        "Couldn’t save the key: ",
      );
      expect(await anthropic.inputValue()).toBe("");

      await row.getByRole("button", { name: "Remove" }).click();
      await eventually(() => page.locator("#byok").textContent()).toContain("Key removed.");
      await eventually(() => page.getByPlaceholder("Paste your OpenAI API key").count()).toBe(1);
    } finally {
      await p.close();
    }
  }, 120_000);
});
