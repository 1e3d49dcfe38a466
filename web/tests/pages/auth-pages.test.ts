// The sign-in pages, the in-app gate, the consent page and the connection cards in Chromium,
// served by a real service's website listener over the static export: sign-up and its mailed
// link (in this browser profile and in another one), a password reset, an outside app's
// consent, and the Notion and Slack cards over fakes of the web API's integrations.

import { createHash } from "node:crypto";
import { fileURLToPath } from "node:url";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startService, type TestService, type TestUser } from "../service/start-service";
import { launchBrowser } from "./browser";

let browser: Browser;
let service: TestService;
let site: string;
const kOut = fileURLToPath(new URL("../../out", import.meta.url));
const kShots = "test-results";

beforeAll(async () => {
  service = await startService({
    args: ["--web-root", kOut, "--google-client-id", "client-1.apps.example"],
  });
  site = service.websiteUrl;
  browser = await launchBrowser();
}, 180_000);

afterAll(async () => {
  await browser?.close();
  await service?.stop();
});

/** A browser profile of its own: storage, session and verifier are not shared with others. */
async function profile(): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext();
  return { context, page: await context.newPage() };
}

/** Waits on what the page shows; the bound is a safety net for a busy machine. */
const eventually = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 30_000 });
const heading = (page: Page) => page.locator("h1").first().textContent();
const alert = (page: Page) => page.locator(".auth-card [role=alert]");
const status = (page: Page) => page.getByRole("status").first().textContent();
const shot = (page: Page, name: string) =>
  page.screenshot({ path: `${kShots}/${name}.png`, fullPage: true });
const fresh = () => `user-${Date.now()}-${Math.random().toString(16).slice(2, 8)}@example.test`;

async function signInOnPage(page: Page, user: { email: string; password: string }) {
  await eventually(() => heading(page)).toBe("Welcome back");
  await page.getByLabel("Email").fill(user.email);
  await page.getByPlaceholder("Enter your password").fill(user.password);
  await page.getByRole("button", { name: "Sign in", exact: true }).click();
}

/** The last link of `kind` mailed to `email`. */
async function mailedLink(email: string, kind: string): Promise<string> {
  let links: { kind: string; link: string }[] = [];
  await eventually(async () => {
    links = (await service.mail(email)).filter((m) => m.kind === kind);
    return links.length;
  }).toBeGreaterThan(0);
  return links.at(-1)!.link;
}

describe("sign-up and its mailed link", () => {
  it("signs up, refuses the link in another profile, and signs in with it here", async () => {
    const { context, page } = await profile();
    const other = await profile();
    try {
      // A first visit from a newsletter, kept until the account exists.
      await page.goto(`${site}/?utm_source=newsletter&utm_medium=email`);
      await eventually(() =>
        page.evaluate(() => localStorage.getItem("orvane.first-touch.v1")),
      ).toContain('"source":"newsletter"');
      await page.goto(`${site}/auth?mode=signup`);
      await eventually(() => heading(page)).toBe("Make room for your next idea");
      expect(await page.getByText("A free workspace for your notes").count()).toBe(1);
      expect(await page.getByText("Use at least 6 characters.").count()).toBe(1);
      expect(
        await page.getByText("Optional email updates are off.", { exact: false }).textContent(),
      ).toContain("Settings › Profile");
      const password = page.getByPlaceholder("At least 6 characters");
      expect(await password.getAttribute("minlength")).toBe("6");
      await shot(page, "auth-signup");

      const email = fresh();
      await page.getByLabel("Email").fill(email);
      await password.fill("correct horse");
      await page.getByRole("button", { name: "Create account" }).click();
      await eventually(() => status(page)).toBe(
        `We sent a confirmation link to ${email}. Check your inbox and spam folder, then sign in.`,
      );
      expect(await heading(page)).toBe("Welcome back");
      const resend = page.locator(".auth-resend button");
      expect(await resend.textContent()).toMatch(/^Resend confirmation in (60|59|58)s$/);
      expect(await resend.isDisabled()).toBe(true);
      expect(
        await page.getByText("Already confirmed? Sign in, or use Forgot password").count(),
      ).toBe(1);
      await shot(page, "auth-signup-sent");

      const link = await mailedLink(email, "signup");
      expect(new URL(link).pathname).toBe("/auth/callback");
      expect(new URL(link).searchParams.has("code")).toBe(true);

      // Another browser holds no verifier for this link.
      await other.page.goto(link);
      await eventually(() => heading(other.page)).toBe("Sign-in issue");
      expect(await alert(other.page).textContent()).toBe(
        "This sign-in link is no longer valid. Start again.",
      );
      // The secret is gone from the address.
      expect(new URL(other.page.url()).search).toBe("");
      await shot(other.page, "auth-callback-other-profile");

      await page.goto(link);
      await page.waitForURL(`${site}/app`);
      await eventually(() =>
        page.evaluate(() => localStorage.getItem("orvane4:service-session") !== null),
      ).toBe(true);
      await eventually(() => page.locator(".account-badge-round").first().textContent()).toBe(
        email[0]!.toUpperCase(),
      );
      await shot(page, "app-signed-in");
      // Signed in, the record went to the account and is no longer kept here.
      await eventually(() =>
        page.evaluate(() => localStorage.getItem("orvane.first-touch.v1")),
      ).toBeNull();

      // The account row opens the sheet.
      await page
        .getByRole("button", { name: /Account|^[A-Z]$/ })
        .first()
        .click();
      await page.getByRole("menuitem", { name: "Account" }).click();
      await eventually(() =>
        page.getByRole("dialog").locator(".account-sheet-email").textContent(),
      ).toBe(email);
      await shot(page, "account-sheet-from-row");
    } finally {
      await context.close();
      await other.context.close();
    }
  });
});

describe("the gate and the sign-in page", () => {
  let user: TestUser;
  beforeAll(async () => {
    user = await service.user();
  });

  it("sends a signed-out visitor to sign in and back to the page asked for", async () => {
    const { context, page } = await profile();
    try {
      await page.goto(`${site}/app/notes?x=1`);
      await page.waitForURL(/\/auth\?next=/);
      expect(new URL(page.url()).searchParams.get("next")).toBe("/app/notes?x=1");
      await eventually(() => heading(page)).toBe("Welcome back");
      expect(
        await page.getByText("Your notes and connections are right where you left them.").count(),
      ).toBe(1);
      await shot(page, "auth-signin");

      await page.getByLabel("Email").fill(user.email);
      await page.getByPlaceholder("Enter your password").fill("wrong password");
      await page.getByRole("button", { name: "Sign in", exact: true }).click();
      await eventually(() => status(page)).toBe("Email or password is incorrect.");

      await page.getByPlaceholder("Enter your password").fill(user.password);
      await page.getByRole("button", { name: "Sign in", exact: true }).click();
      await page.waitForURL(`${site}/app/notes?x=1`);
      await eventually(() => page.locator("aside[aria-label=Sidebar]").isVisible()).toBe(true);

      // Signed in, the sign-in page passes straight on.
      await page.goto(`${site}/auth`);
      await page.waitForURL(`${site}/app`);
    } finally {
      await context.close();
    }
  });

  it("asks for an address before sending a reset link, then always says the same", async () => {
    const { context, page } = await profile();
    try {
      // An invitation link goes through the website's capture and comes back to sign-up.
      const ref = "0123456789abcdef0123456789abcdef";
      await page.goto(`${site}/auth?ref=${ref}&next=${encodeURIComponent("/app/notes")}`);
      await page.waitForURL((url) => url.searchParams.get("mode") === "signup");
      expect(new URL(page.url()).searchParams.get("next")).toBe("/app/notes");
      await eventually(() => heading(page)).toBe("Make room for your next idea");
      expect((await context.cookies()).find((c) => c.name === "orvane_ref")?.value).toBe(ref);

      await page.goto(`${site}/auth`);
      await eventually(() => heading(page)).toBe("Welcome back");
      await page.getByRole("button", { name: "Forgot password?" }).click();
      await eventually(() => status(page)).toBe("Enter your email first, then tap this again.");
      await page.getByLabel("Email").fill("nobody-here@example.test");
      await page.getByRole("button", { name: "Forgot password?" }).click();
      await eventually(() => status(page)).toBe(
        "If that email has an account, a reset link is on its way.",
      );
      // Google's own sign-in starts from this page: a nonce's digest and a state kept here.
      await context.route("https://accounts.google.com/**", (route) =>
        route.fulfill({ status: 200, contentType: "text/plain", body: "Google" }),
      );
      await page.getByRole("button", { name: "Continue with Google" }).click();
      await page.waitForURL(/^https:\/\/accounts\.google\.com\//);
      const google = new URL(page.url()).searchParams;
      expect(google.get("client_id")).toBe("client-1.apps.example");
      expect(google.get("redirect_uri")).toBe(`${site}/auth/callback`);
      expect(google.get("prompt")).toBe("select_account");
      await page.goBack();
      const kept = JSON.parse(
        (await page.evaluate(() => sessionStorage.getItem("orvane.google-signin")))!,
      ) as { nonce: string; state: string };
      expect(google.get("state")).toBe(kept.state);
      expect(google.get("nonce")).toBe(createHash("sha256").update(kept.nonce).digest("hex"));
      await eventually(() => heading(page)).toBe("Welcome back");
      await page.getByRole("button", { name: "Create one" }).click();
      await eventually(() => heading(page)).toBe("Make room for your next idea");
      await page.getByRole("button", { name: "Sign in", exact: true }).last().click();
      await eventually(() => heading(page)).toBe("Welcome back");
    } finally {
      await context.close();
    }
  });
});

describe("a password reset", () => {
  it("sets a new password from the mailed link", async () => {
    const user = await service.user();
    const { context, page } = await profile();
    try {
      await page.goto(`${site}/auth`);
      await eventually(() => heading(page)).toBe("Welcome back");
      await page.getByLabel("Email").fill(user.email);
      await page.getByRole("button", { name: "Forgot password?" }).click();
      await eventually(() => status(page)).toBe(
        "If that email has an account, a reset link is on its way.",
      );
      const link = await mailedLink(user.email, "recovery");
      expect(new URL(link).pathname).toBe("/auth/reset");

      await page.goto(link);
      await eventually(() => heading(page)).toBe("Choose a new password");
      expect(new URL(page.url()).search).toBe("");
      await page.getByLabel("New password", { exact: true }).fill("short");
      await page.getByLabel("Repeat password").fill("short");
      await page.getByRole("button", { name: "Save password" }).click();
      await eventually(() => status(page)).toBe("Use at least 6 characters.");
      await page.getByLabel("New password", { exact: true }).fill("a new horse");
      await page.getByLabel("Repeat password").fill("a new mare");
      await page.getByRole("button", { name: "Save password" }).click();
      await eventually(() => status(page)).toBe("Those don't match.");
      await page.getByLabel("Repeat password").fill("a new horse");
      await page.getByRole("button", { name: "Save password" }).click();
      await eventually(() => heading(page)).toBe("Password updated");
      await shot(page, "auth-reset-done");
      await page.waitForURL(`${site}/app`);

      const signIn = await service.call("/auth/v1/token?grant_type=password", {
        body: { email: user.email, password: "a new horse" },
      });
      expect(signIn.status).toBe(200);

      // The link worked once.
      const again = await profile();
      await again.page.goto(link);
      await eventually(() => alert(again.page).textContent()).toMatch(
        /^(Open this link in the browser where you requested the reset|This reset link is no longer valid)/,
      );
      await shot(again.page, "auth-reset-refused");
      await again.context.close();
    } finally {
      await context.close();
    }
  });
});

/** A pending authorization of the app `clientId`, as the app starts one; answers the consent address. */
async function authorizeAs(clientId: string, redirectUri: string): Promise<string> {
  const query = new URLSearchParams({
    client_id: clientId,
    redirect_uri: redirectUri,
    scope: "notes:read notes:write",
    state: "st-1",
    code_challenge: "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM",
    code_challenge_method: "S256",
  });
  const answer = await fetch(`${service.serviceUrl}/auth/v1/oauth/authorize?${query}`, {
    headers: { apikey: service.publishableKey },
    redirect: "manual",
  });
  expect(answer.status).toBe(302);
  return answer.headers.get("location")!;
}

describe("an outside app's consent", () => {
  it("signs in first, shows the request and grants read-only; a second request is denied", async () => {
    const user = await service.user();
    const back = "http://127.0.0.1:9/callback";
    const registered = await service.call("/__test/oauth-clients", {
      body: { id: "cli-tool", name: "Tool of Ada", redirect_uris: [back] },
    });
    expect(registered.ok).toBe(true);
    const { context, page } = await profile();
    const arrived: string[] = [];
    await context.route(`${back}**`, (route) => {
      arrived.push(route.request().url());
      return route.fulfill({ status: 200, contentType: "text/plain", body: "back in the app" });
    });
    try {
      await page.goto(`${site}/oauth/consent`);
      await eventually(() => heading(page)).toBe("Nothing to connect");

      const consent = await authorizeAs("cli-tool", back);
      expect(new URL(consent).pathname).toBe("/oauth/consent");
      await page.goto(consent);
      await page.waitForURL(/\/auth\?next=/);
      await signInOnPage(page, user);
      await page.waitForURL(/\/oauth\/consent\?authorization_id=/);
      await eventually(() =>
        page.getByText("Tool of Ada wants to reach your Orvane notes.").count(),
      ).toBe(1);
      expect(await page.getByText(user.email).count()).toBe(1);
      expect(await page.locator(".auth-host").last().textContent()).toBe("127.0.0.1:9");
      expect(
        await page.getByText("This app runs on your own computer", { exact: false }).count(),
      ).toBe(1);
      expect(await page.getByLabel("Read & write").isChecked()).toBe(true);
      await shot(page, "oauth-consent");

      await page.getByLabel("Read-only").check();
      await page.getByRole("button", { name: "Allow" }).click();
      await page.waitForURL(`${back}?**`);
      expect(arrived.length).toBe(1);
      const answered = new URL(arrived[0]!);
      expect(answered.searchParams.get("state")).toBe("st-1");
      expect(answered.searchParams.get("code")).toBeTruthy();

      await page.goto(`${site}/oauth/consent?authorization_id=unknown-request`);
      await eventually(() => alert(page).textContent()).toBe(
        "This connection request is no longer valid. Start again from the app.",
      );

      // Another app, denied.
      await service.call("/__test/oauth-clients", {
        body: { id: "cli-other", name: "Other tool", redirect_uris: [back] },
      });
      await page.goto(await authorizeAs("cli-other", back));
      await eventually(() => page.getByRole("button", { name: "Deny" }).count()).toBe(1);
      await page.getByRole("button", { name: "Deny" }).click();
      await eventually(() => arrived.length).toBe(2);
      expect(new URL(arrived[1]!).searchParams.get("error")).toBe("access_denied");
    } finally {
      await context.close();
    }
  });
});

/** Fakes of the web API's integrations, answering as `reply` says and recording the requests. */
async function fakeIntegrations(
  context: BrowserContext,
  reply: (path: string, method: string, body: unknown) => { status?: number; json: unknown },
) {
  const asked: { path: string; method: string; body: unknown; auth: string | undefined }[] = [];
  await context.route(`${site}/api/integrations/**`, async (route) => {
    const request = route.request();
    const path = new URL(request.url()).pathname;
    const body = request.postData() ? (JSON.parse(request.postData()!) as unknown) : null;
    asked.push({ path, method: request.method(), body, auth: request.headers().authorization });
    const answer = reply(path, request.method(), body);
    await route.fulfill({
      status: answer.status ?? 200,
      contentType: "application/json",
      body: JSON.stringify(answer.json),
    });
  });
  return asked;
}

async function signedInProfile(user: TestUser) {
  const made = await profile();
  await made.page.goto(`${site}/auth`);
  await signInOnPage(made.page, user);
  await made.page.waitForURL(`${site}/app`);
  return made;
}

describe("settings addresses on the website", () => {
  it("answers a section it has no page for with the settings page naming it", async () => {
    const { context, page } = await signedInProfile(await service.user());
    try {
      const reply = await page.goto(`${site}/app/settings/nothing`);
      expect(reply?.status()).toBe(200);
      // Shown once the gate has found the session: the links count only when visible.
      const unknown = page.locator(".settings-unknown");
      await eventually(() => unknown.getByRole("link").allTextContents()).toEqual([
        "Account",
        "AI",
        "Connections",
        "Appearance",
        "About",
      ]);
      expect(await unknown.getByText("No settings section named “nothing”.").count()).toBe(1);
      await page.goto(`${site}/app/settings/editor#x`);
      await page.waitForURL(`${site}/app/settings/appearance#x`);
      await eventually(() =>
        page.locator(".settings-content").getByRole("heading", { name: "Appearance" }).count(),
      ).toBe(1);
    } finally {
      await context.close();
    }
  });
});

describe("the connection cards", () => {
  it("Notion: a connected workspace, a page found, previewed and saved; Slack not set up", async () => {
    const user = await service.user();
    const { context, page } = await signedInProfile(user);
    // One Orvane workspace with a folder, where the import goes.
    const token = await page.evaluate(
      () => JSON.parse(localStorage.getItem("orvane4:service-session")!).access_token as string,
    );
    const made = await service.call("/rest/v1/workspaces/insert", {
      token,
      body: { rows: [{ name: "Research", is_default: true }] },
    });
    const [workspace] = (await made.json()) as { id: string }[];
    await service.call("/rest/v1/folders/insert", {
      token,
      body: { rows: [{ name: "Reading", workspace_id: workspace!.id }] },
    });
    const asked = await fakeIntegrations(context, (path) => {
      if (path === "/api/integrations/slack")
        return { json: { ok: true, configured: false, workspaces: [] } };
      if (path === "/api/integrations/notion")
        return {
          json: {
            ok: true,
            configured: true,
            workspaces: [{ workspaceId: "nw1", workspaceName: "Ada's Notion" }],
          },
        };
      if (path.endsWith("/search"))
        return {
          json: {
            ok: true,
            pages: [{ id: "p1", title: "Reading list", url: "https://www.notion.so/Reading-p1" }],
            nextCursor: null,
          },
        };
      if (path.endsWith("/preview"))
        return {
          json: {
            ok: true,
            preview: {
              previewId: "pv1",
              title: "Reading list",
              markdown: "# Reading list\n\n- Dune",
              canSave: true,
              limitation: null,
            },
          },
        };
      if (path.endsWith("/save")) return { json: { ok: true, noteUrl: "/app/note?id=n%201" } };
      return { status: 404, json: { ok: false, code: "not_found" } };
    });
    try {
      await page.goto(`${site}/app/settings/connections?notion=connected`);
      const notion = page.locator("section", { has: page.locator("h2", { hasText: "Notion" }) });
      const slack = page.locator("section", { has: page.locator("h2", { hasText: "Slack" }) });
      await eventually(() => notion.getByText("Ada's Notion").count()).toBe(1);
      expect(await notion.getByText("Connected", { exact: true }).count()).toBe(1);
      expect(await notion.getByRole("status").textContent()).toBe(
        "Notion is connected. Choose a page to preview.",
      );
      await eventually(() =>
        slack.getByText("Slack connection is not available on this deployment yet.").count(),
      ).toBe(1);
      expect(await page.getByRole("link", { name: "API & MCP" }).getAttribute("href")).toBe(
        "/app/settings/api",
      );

      await notion.getByText("Browse shared pages").click();
      await notion.getByPlaceholder("Search pages you shared").fill("Reading");
      await notion.getByRole("button", { name: "Find pages" }).click();
      await notion.getByRole("button", { name: "Reading list" }).click();
      expect(await notion.getByPlaceholder("Paste a page link").inputValue()).toBe(
        "https://www.notion.so/Reading-p1",
      );
      await notion.getByRole("button", { name: "Preview page" }).click();
      await eventually(() => notion.locator(".connection-preview pre").textContent()).toBe(
        "# Reading list\n\n- Dune",
      );
      await eventually(() => notion.getByLabel("Orvane workspace").inputValue()).toBe(
        workspace!.id,
      );
      await notion.getByLabel("Save location").selectOption({ label: "Reading" });
      await shot(page, "connections-notion-preview");
      await notion.getByRole("button", { name: "Save to Orvane" }).click();
      await eventually(() =>
        notion.getByRole("link", { name: "Open note" }).getAttribute("href"),
      ).toBe("/app/note?id=n%201");
      await shot(page, "connections-notion-saved");

      const folderId = (
        (await (await service.call("/rest/v1/folders/select", { token, body: {} })).json()) as {
          id: string;
        }[]
      )[0]!.id;
      const posts = asked.filter((a) => a.method === "POST");
      expect(posts.map((a) => [a.path, a.body])).toEqual([
        ["/api/integrations/notion/search", { workspaceId: "nw1", query: "Reading", cursor: null }],
        [
          "/api/integrations/notion/preview",
          { workspaceId: "nw1", page: "https://www.notion.so/Reading-p1" },
        ],
        [
          "/api/integrations/notion/save",
          { previewId: "pv1", notionWorkspaceId: "nw1", workspaceId: workspace!.id, folderId },
        ],
      ]);
      expect(asked.every((a) => a.auth === `Bearer ${token}`)).toBe(true);
    } finally {
      await context.close();
    }
  });

  it("Slack: connects through the provider, then words refusals and a disconnect it could not confirm", async () => {
    const user = await service.user();
    const { context, page } = await signedInProfile(user);
    let connected = false;
    await context.route("https://slack.com/**", (route) => {
      connected = true;
      return route.fulfill({
        status: 302,
        headers: { location: `${site}/app/settings/connections?slack=connected` },
      });
    });
    const asked = await fakeIntegrations(context, (path, method) => {
      if (path === "/api/integrations/notion")
        return { status: 503, json: { ok: false, code: "notion_unconfigured" } };
      if (path === "/api/integrations/slack" && method === "GET")
        return {
          json: {
            ok: true,
            configured: true,
            workspaces: connected
              ? [{ teamId: "T1", teamName: "Ada's team", userId: "U1", reconnectRequired: true }]
              : [],
          },
        };
      if (path === "/api/integrations/slack" && method === "DELETE") {
        connected = false;
        return { json: { ok: true, providerRevoked: false } };
      }
      if (path.endsWith("/start"))
        return {
          json: { ok: true, url: "https://slack.com/oauth/v2/authorize?client_id=c&state=s" },
        };
      if (path.endsWith("/preview")) return { status: 400, json: { ok: false, code: "bad_link" } };
      return { status: 404, json: { ok: false, code: "not_found" } };
    });
    page.on("dialog", (dialog) => void dialog.accept());
    try {
      await page.goto(`${site}/app/settings/connections`);
      const slack = page.locator("section", { has: page.locator("h2", { hasText: "Slack" }) });
      const notion = page.locator("section", { has: page.locator("h2", { hasText: "Notion" }) });
      await eventually(() => notion.locator("[role=alert]").textContent()).toBe(
        "Notion connection is not available on this deployment yet.",
      );
      await eventually(() => slack.getByRole("button", { name: "Connect Slack" }).count()).toBe(1);
      expect(
        await slack.getByText("Only a message link you choose is read", { exact: false }).count(),
      ).toBe(1);
      await shot(page, "connections-slack-not-connected");

      await slack.getByRole("button", { name: "Connect Slack" }).click();
      await page.waitForURL(`${site}/app/settings/connections?slack=connected`);
      await eventually(() => slack.getByText("Ada's team · Reconnect required").count()).toBe(1);
      // The page that started the round trip may list the workspace too, with its button still
      // "Opening Slack…", until the return page replaces it.
      await eventually(() => slack.getByRole("button", { name: "Reconnect Slack" }).count()).toBe(
        1,
      );
      expect(await slack.getByRole("status").textContent()).toBe(
        "Slack is connected. Choose a message link to preview.",
      );
      await slack
        .getByPlaceholder("Paste a message link")
        .fill("https://x.slack.com/archives/D1/p1");
      await slack.getByLabel("Include replies in this thread").check();
      await slack.getByRole("button", { name: "Preview", exact: true }).click();
      await eventually(() => slack.getByRole("status").textContent()).toBe(
        "Use a message link from a public Slack channel.",
      );
      await shot(page, "connections-slack-connected");

      await slack.getByRole("button", { name: "Disconnect" }).click();
      await eventually(() => slack.getByRole("status").textContent()).toBe(
        "Disconnected in Orvane. Slack could not confirm token revocation; remove Orvane in Slack’s app settings if it still appears.",
      );
      await eventually(() => slack.getByRole("button", { name: "Connect Slack" }).count()).toBe(1);
      expect(asked.find((a) => a.path.endsWith("/preview"))?.body).toEqual({
        teamId: "T1",
        url: "https://x.slack.com/archives/D1/p1",
        includeThread: true,
      });
      expect(asked.find((a) => a.method === "DELETE")?.body).toEqual({ teamId: "T1" });
    } finally {
      await context.close();
    }
  });

  it("signed out, the cards ask for sign-in (after the gate) and the pages stand alone", async () => {
    const { context, page } = await profile();
    try {
      await page.goto(`${site}/app/settings/connections`);
      await page.waitForURL(/\/auth\?next=%2Fapp%2Fsettings%2Fconnections/);
      expect(await page.locator("aside[aria-label=Sidebar]").count()).toBe(0);
    } finally {
      await context.close();
    }
  });
});
