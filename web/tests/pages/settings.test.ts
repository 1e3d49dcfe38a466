import { describe, expect, it } from "vitest";
import { pageSuite } from "./suite";

const suite = pageSuite();

describe("settings in a browser page", () => {
  it("shows the index of sections with their values on a phone-sized window, Account on a wide one", async () => {
    const p = await suite.open("/app/settings.html");
    await p.page.setViewportSize({ width: 390, height: 800 });
    await p.page.evaluate(() => localStorage.setItem("orvane4:theme", "dark"));
    await p.page.reload();
    const index = p.page.getByRole("navigation", { name: "Settings" });
    await expect
      .poll(async () =>
        (await index.locator("a").allInnerTexts()).map((text) => text.replace(/\s+/g, " ").trim()),
      )
      .toEqual(["Account", "AI Clean up", "Connections", "Appearance Dark", "About 0.1.0"]);
    expect(await index.locator("a").nth(3).getAttribute("href")).toBe("/app/settings/appearance");

    await p.page.setViewportSize({ width: 1200, height: 800 });
    await expect
      .poll(() => p.page.locator(".settings-panel").getAttribute("data-section"))
      .toBe("account");
  });
});
