// The Notion and Slack cards in Chromium against the service's own connectors, which talk to
// fakes of Notion's and Slack's public APIs served here: connecting through each OAuth round
// trip, a Notion page previewed as Markdown and saved as one account note, a Slack thread
// previewed and a private channel refused.

import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { fileURLToPath } from "node:url";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startService, type TestService } from "../service/start-service";
import { launchBrowser } from "./browser";

const kPageId = "01234567-89ab-cdef-0123-456789abcdef";
const kPageLink = "https://www.notion.so/Plan-0123456789abcdef0123456789abcdef";
const kCode = "notion-code-1";
const kOut = fileURLToPath(new URL("../../out", import.meta.url));

const text = (plain: string) => [{ plain_text: plain }];
const kPage = {
  object: "page",
  id: kPageId,
  url: kPageLink,
  properties: { Name: { type: "title", title: text("Plan") } },
};
const kBlocks = [
  {
    object: "block",
    id: "h",
    type: "heading_1",
    has_children: false,
    heading_1: { rich_text: text("Plan") },
  },
  {
    object: "block",
    id: "b",
    type: "bulleted_list_item",
    has_children: false,
    bulleted_list_item: { rich_text: text("Ship it") },
  },
];

/** Notion's API as far as the connector uses it, answering its documented JSON. */
function fakeNotion(): Promise<{ origin: string; server: Server }> {
  const server = createServer((request, response) => {
    let body = "";
    request.on("data", (chunk: Buffer) => (body += chunk.toString()));
    request.on("end", () => {
      const path = new URL(request.url ?? "/", "http://fake").pathname;
      const reply = (status: number, value: unknown) =>
        response
          .writeHead(status, { "content-type": "application/json" })
          .end(JSON.stringify(value));
      if (path === "/v1/oauth/token") {
        const grant = JSON.parse(body || "{}") as { code?: string };
        if (grant.code !== kCode) return reply(400, { object: "error", code: "invalid_grant" });
        return reply(200, {
          access_token: "notion-token",
          token_type: "bearer",
          bot_id: "bot-1",
          workspace_id: "ws-1",
          workspace_name: "Team Space",
        });
      }
      if (request.headers.authorization !== "Bearer notion-token")
        return reply(401, { object: "error", code: "unauthorized" });
      if (path === "/v1/search")
        return reply(200, { object: "list", results: [kPage], next_cursor: null, has_more: false });
      if (path === `/v1/pages/${kPageId}`) return reply(200, kPage);
      if (path === `/v1/blocks/${kPageId}/children`)
        return reply(200, { object: "list", results: kBlocks, next_cursor: null, has_more: false });
      return reply(404, { object: "error", code: "object_not_found" });
    });
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () =>
      resolve({ origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}`, server }),
    ),
  );
}

const kRootTs = "1767225600.000100";
const kThread = [
  { ts: kRootTs, user: "U1", text: "Release notes are out", user_profile: { display_name: "ada" } },
  { ts: "1767225600.000200", user: "U2", text: "Thanks!", user_profile: { display_name: "bo" } },
];

/** Slack's Web API as far as the connector uses it, with its `{ok, error}` answers. */
function fakeSlack(): Promise<{ origin: string; server: Server }> {
  const server = createServer((request, response) => {
    let body = "";
    request.on("data", (chunk: Buffer) => (body += chunk.toString()));
    request.on("end", () => {
      const url = new URL(request.url ?? "/", "http://fake");
      const reply = (value: unknown) =>
        response.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(value));
      if (url.pathname === "/api/oauth.v2.access") {
        if (!body.includes(`code=${kCode}`)) return reply({ ok: false, error: "invalid_code" });
        return reply({
          ok: true,
          app_id: "A1",
          authed_user: {
            id: "U1",
            scope: "channels:history",
            access_token: "slack-token",
            token_type: "user",
          },
          team: { id: "T1", name: "Acme" },
        });
      }
      if (request.headers.authorization !== "Bearer slack-token")
        return reply({ ok: false, error: "invalid_auth" });
      const channel = url.searchParams.get("channel");
      if (url.pathname === "/api/conversations.info") {
        if (channel === "C1")
          return reply({ ok: true, channel: { id: "C1", name: "general", is_private: false } });
        return reply({ ok: false, error: "channel_not_found" });
      }
      if (url.pathname === "/api/conversations.replies" && channel === "C1")
        return reply({
          ok: true,
          messages: kThread,
          has_more: false,
          response_metadata: { next_cursor: "" },
        });
      return reply({ ok: false, error: "unknown_method" });
    });
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () =>
      resolve({ origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}/api`, server }),
    ),
  );
}

let browser: Browser;
let service: TestService;
let notion: { origin: string; server: Server };
let slack: { origin: string; server: Server };

beforeAll(async () => {
  notion = await fakeNotion();
  slack = await fakeSlack();
  process.env.ORVANE_NOTION_CLIENT_SECRET = "notion-secret";
  process.env.ORVANE_SLACK_CLIENT_SECRET = "slack-secret";
  service = await startService({
    args: [
      "--web-root",
      kOut,
      "--notion-client-id",
      "notion-client",
      "--notion-api",
      notion.origin,
      "--slack-client-id",
      "slack-client",
      "--slack-api",
      slack.origin,
    ],
  });
  browser = await launchBrowser();
}, 180_000);

afterAll(async () => {
  await browser?.close();
  await service?.stop();
  await new Promise((resolve) => notion?.server.close(resolve));
  await new Promise((resolve) => slack?.server.close(resolve));
});

const eventually = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 30_000 });

describe("the Notion card over the service's connector", () => {
  it("connects through Notion's OAuth, previews a page as Markdown and saves one note", async () => {
    const site = service.websiteUrl;
    const user = await service.user();
    const context = await browser.newContext();
    const page = await context.newPage();
    // Notion's authorisation page: the user allows, and Notion sends the browser back.
    await context.route("https://api.notion.com/v1/oauth/authorize**", (route) => {
      const asked = new URL(route.request().url()).searchParams;
      const back = new URL(asked.get("redirect_uri")!);
      back.searchParams.set("code", kCode);
      back.searchParams.set("state", asked.get("state")!);
      return route.fulfill({ status: 302, headers: { location: back.toString() } });
    });
    try {
      await page.goto(`${site}/auth?next=${encodeURIComponent("/app/settings/connections")}`);
      await page.getByLabel("Email").fill(user.email);
      await page.getByPlaceholder("Enter your password").fill(user.password);
      await page.getByRole("button", { name: "Sign in", exact: true }).click();
      await page.waitForURL(`${site}/app/settings/connections`);
      const token = await page.evaluate(
        () => JSON.parse(localStorage.getItem("orvane4:service-session")!).access_token as string,
      );
      const made = await service.call("/rest/v1/workspaces/insert", {
        token,
        body: { rows: [{ name: "Research", is_default: true }] },
      });
      const [workspace] = (await made.json()) as { id: string }[];
      const card = page.locator("section", { has: page.locator("h2", { hasText: "Notion" }) });
      await card.getByRole("button", { name: "Connect Notion" }).click();
      await page.waitForURL(`${site}/app/settings/connections?notion=connected`);
      await eventually(() => card.getByText("Team Space").count()).toBe(1);
      expect(await card.getByRole("status").textContent()).toBe(
        "Notion is connected. Choose a page to preview.",
      );

      await card.getByText("Browse shared pages").click();
      await card.getByRole("button", { name: "Find pages" }).click();
      await card.getByRole("button", { name: "Plan" }).click();
      await card.getByRole("button", { name: "Preview page" }).click();
      await eventually(() => card.locator(".connection-preview pre").textContent()).toBe(
        "# Plan\n\n- Ship it\n",
      );
      await eventually(() => card.getByLabel("Orvane workspace").inputValue()).toBe(workspace!.id);
      await card.getByRole("button", { name: "Save to Orvane" }).click();
      const open = card.getByRole("link", { name: "Open note" });
      await eventually(() => open.count()).toBe(1);
      const noteUrl = new URL((await open.getAttribute("href"))!, site);
      expect(noteUrl.pathname).toBe("/app/note");
      // One account note, written as the user.
      const notes = (await (
        await service.call("/rest/v1/documents/select", { token, body: {} })
      ).json()) as { id: string; title: string }[];
      expect(notes.map((n) => [n.id, n.title])).toEqual([[noteUrl.searchParams.get("id"), "Plan"]]);
      await page.screenshot({ path: "test-results/connections-live-preview.png", fullPage: true });
    } finally {
      await context.close();
    }
  });

  it("Slack: connects through Slack's OAuth, previews a thread and refuses a private channel", async () => {
    const site = service.websiteUrl;
    const user = await service.user();
    const context = await browser.newContext();
    const page = await context.newPage();
    await context.route("https://slack.com/oauth/v2/authorize**", (route) => {
      const asked = new URL(route.request().url()).searchParams;
      const back = new URL(asked.get("redirect_uri")!);
      back.searchParams.set("code", kCode);
      back.searchParams.set("state", asked.get("state")!);
      return route.fulfill({ status: 302, headers: { location: back.toString() } });
    });
    try {
      await page.goto(`${site}/auth?next=${encodeURIComponent("/app/settings/connections")}`);
      await page.getByLabel("Email").fill(user.email);
      await page.getByPlaceholder("Enter your password").fill(user.password);
      await page.getByRole("button", { name: "Sign in", exact: true }).click();
      await page.waitForURL(`${site}/app/settings/connections`);
      const card = page.locator("section", { has: page.locator("h2", { hasText: "Slack" }) });
      await card.getByRole("button", { name: "Connect Slack" }).click();
      await page.waitForURL(`${site}/app/settings/connections?slack=connected`);
      await eventually(() => card.getByText("Acme").count()).toBe(1);

      const link = card.getByPlaceholder("Paste a message link");
      await link.fill("https://acme.slack.com/archives/C1/p1767225600000100");
      await card.getByLabel("Include replies in this thread").check();
      await card.getByRole("button", { name: "Preview", exact: true }).click();
      const preview = card.locator(".connection-preview");
      await eventually(() => preview.locator("h3").textContent()).toBe("Thread in #general");
      expect(await preview.getByText("2 messages").count()).toBe(1);
      expect(await preview.locator("pre").textContent()).toContain("Release notes are out");
      await page.screenshot({ path: "test-results/connections-live-slack.png", fullPage: true });

      await link.fill("https://acme.slack.com/archives/G9/p1767225600000100");
      await card.getByRole("button", { name: "Preview", exact: true }).click();
      await eventually(() => card.getByRole("status").textContent()).toBe(
        "Use a message link from a public Slack channel.",
      );
    } finally {
      await context.close();
    }
  });
});
