import { fileURLToPath } from "node:url";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, openPage } from "./browser";
import { buildHarness } from "./harness/build";
import { serveStatic, type StaticServer } from "./serve";

let server: StaticServer;
let browser: Browser;

beforeAll(async () => {
  const harness = await buildHarness();
  server = await serveStatic(fileURLToPath(new URL("../../out", import.meta.url)), harness);
  browser = await launchBrowser();
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

describe("a view that throws while rendering", () => {
  it("is replaced by the notice with its reference; the rest stays, and Reload renders the view again", async () => {
    const p = await openPage(browser, `${server.origin}/harness/boundary.html`);
    try {
      // The switch is set before the page's script runs, so the view's first render fails.
      await p.page.addInitScript(() => (window.__viewFails = true));
      await p.page.reload();
      const notice = p.page.getByRole("alert");
      await notice.waitFor();
      await expect(notice.locator("h2").textContent()).resolves.toBe("This view stopped");
      await expect(notice.locator("p").first().textContent()).resolves.toBe(
        "Your notes are safe — nothing was written. You can reload this view or go somewhere else.",
      );
      await expect(notice.locator(".reference").textContent()).resolves.toBe("Reference · d1g3st");
      await expect(
        notice.getByRole("link", { name: "Back to notes" }).getAttribute("href"),
      ).resolves.toBe("/app");
      expect(await p.page.locator(".outside").textContent()).toBe("Outside the view");
      // The failure is logged, and nothing else went wrong on the page.
      expect(p.errors.some((e) => e.includes("the view broke"))).toBe(true);

      await p.page.evaluate(() => (window.__viewFails = false));
      await notice.getByRole("button", { name: "Reload this view" }).click();
      await p.page.locator(".view-content").waitFor();
      expect(await p.page.getByRole("alert").count()).toBe(0);
    } finally {
      await p.close();
    }
  });
});
