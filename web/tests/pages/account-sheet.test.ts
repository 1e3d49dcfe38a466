// The account sheet in Chromium against a running service: its texts in each state, the
// service's refusals in the sheet's words, sign-in, a second window of the same profile
// following sign-in and sign-out, and the website errands.

import { fileURLToPath } from "node:url";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { ServiceSettings } from "../../src/service/settings";
import { startService, type TestService } from "../service/start-service";
import { launchBrowser, openPage, type TestPage } from "./browser";
import { buildHarness } from "./harness/build";
import { serveStatic, type StaticServer } from "./serve";

let server: StaticServer;
let browser: Browser;
let service: TestService;

beforeAll(async () => {
  const harness = await buildHarness();
  server = await serveStatic(fileURLToPath(new URL("../../out", import.meta.url)), harness);
  // The harness page calls the service from its own origin, as the desktop pages do.
  service = await startService({ args: ["--allow-origin", server.origin] });
  browser = await launchBrowser();
}, 180_000);

afterAll(async () => {
  await browser?.close();
  await server?.close();
  await service?.stop();
});

async function openSheet(
  settings: ServiceSettings | null,
  options: { openWorks?: boolean } = {},
): Promise<TestPage> {
  const p = await openPage(browser, `${server.origin}/harness/account-sheet.html`);
  await p.context.addInitScript((setup) => (window.__accountHarness = setup), {
    settings,
    ...options,
  });
  // On the profile, so a second window of it gets the same service.
  await p.page.reload();
  return p;
}

/** Waits on what the sheet shows; the bound is a safety net for a busy machine. */
const eventually = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 15_000 });

const dialog = (page: Page) => page.getByRole("dialog");
const heading = (page: Page) => dialog(page).locator("h2");
const status = (page: Page) => dialog(page).getByRole("status");

async function signInWith(page: Page, email: string, password: string) {
  await dialog(page).getByLabel("Email").fill(email);
  await dialog(page).getByPlaceholder("Enter your password").fill(password);
  await dialog(page).getByRole("button", { name: "Sign in" }).click();
}

describe("the account sheet", () => {
  it("signs in past the service's refusals, and a second window follows sign-in and sign-out", async () => {
    const user = await service.user();
    const p = await openSheet(service.settings);
    try {
      const page = p.page;
      await eventually(() => heading(page).textContent()).toBe("Sign in");
      expect(await dialog(page).locator("p").first().textContent()).toBe(
        "Your notes, connections and answers follow your account.",
      );
      const toggle = dialog(page).getByRole("button", { name: "Show password" });
      expect(await toggle.textContent()).toBe("Show");
      await toggle.click();
      expect(await dialog(page).getByRole("button", { name: "Hide password" }).textContent()).toBe(
        "Hide",
      );
      await page.screenshot({ path: "test-results/account-sheet-signed-out.png" });

      await signInWith(page, user.email, "not the password");
      await eventually(() => status(page).textContent()).toBe("Email or password is incorrect.");

      const pending = `pending-${Date.now()}@example.test`;
      await service.call("/auth/v1/signup", {
        body: { email: pending, password: "correct horse" },
      });
      await signInWith(page, pending, "correct horse");
      await eventually(() => status(page).textContent()).toBe(
        "Confirm your email first — check your inbox.",
      );

      // A second window of the same profile, opened while signed out.
      const second = await p.context.newPage();
      await second.goto(`${server.origin}/harness/account-sheet.html`);
      await eventually(() => heading(second).textContent()).toBe("Sign in");

      await signInWith(page, user.email, user.password);
      await eventually(() => dialog(page).locator(".account-sheet-email").textContent()).toBe(
        user.email,
      );
      expect(await dialog(page).getByText("Signed in as").count()).toBe(1);
      await eventually(() => dialog(second).locator(".account-sheet-email").textContent()).toBe(
        user.email,
      );
      await page.screenshot({ path: "test-results/account-sheet-signed-in.png" });

      await dialog(second).getByRole("button", { name: "Sign out" }).click();
      await eventually(() => heading(second).textContent()).toBe("Sign in");
      await eventually(() => heading(page).textContent()).toBe("Sign in");
      expect(await page.evaluate(() => localStorage.getItem("orvane4:service-session"))).toBeNull();
      // Nothing went wrong on the page but the browser's own lines for the two refused sign-ins.
      const refused = `Failed to load resource: the server responded with a status of 400 (Bad Request) ${service.serviceUrl}/auth/v1/token?grant_type=password`;
      expect(p.errors).toEqual([refused, refused]);
    } finally {
      await p.close();
    }
  }, 120_000);

  it.each([
    [
      true,
      "Create one on the web",
      "/auth?mode=signup",
      "Finish creating your account in the browser, then come back and sign in here.",
    ],
    [true, "Forgot password?", "/auth", "Reset your password in the browser, then sign in here."],
    [
      false,
      "Create one on the web",
      "/auth?mode=signup",
      "Could not open the browser. Visit {site} to create an account.",
    ],
    [
      false,
      "Forgot password?",
      "/auth",
      "Could not open the browser. Visit {site} to reset your password.",
    ],
  ])(
    "with a browser that opens: %s, %s opens the website's %s",
    async (openWorks, label, path, text) => {
      const p = await openSheet(service.settings, { openWorks });
      try {
        await dialog(p.page).getByRole("button", { name: label }).click();
        await eventually(() => status(p.page).textContent()).toBe(
          text.replace("{site}", service.websiteUrl),
        );
        expect(await p.page.evaluate(() => window.__opened)).toEqual([
          `${service.websiteUrl}${path}`,
        ]);
      } finally {
        await p.close();
      }
    },
  );

  it("without a service says there is nothing to sign in to", async () => {
    const p = await openSheet(null);
    try {
      await eventually(() => heading(p.page).textContent()).toBe("Account");
      await eventually(() => dialog(p.page).locator("p").first().textContent()).toBe(
        "Cloud sync is not configured in this build.",
      );
      expect(await dialog(p.page).locator("p").nth(1).textContent()).toBe(
        "Your notes stay on this device. There is nothing to sign in to.",
      );
      await dialog(p.page).getByRole("button", { name: "Back to your notes" }).click();
      expect(await p.page.evaluate(() => window.__closed)).toBe(1);
    } finally {
      await p.close();
    }
  });
});
