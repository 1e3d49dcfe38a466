// The harness's own wait: it never clicks what a person could not, and says what was in the way.
import { afterEach, describe, expect, it } from "vitest";
import { clickWhenUsable, startApp, type RunningApp } from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

describe("the harness's wait for a usable element", () => {
  it("refuses a covered or disabled element, naming the cover, and clicks once it is free", async () => {
    app = await startApp();
    const { browser } = app;
    await browser.execute(() => {
      const button = document.createElement("button");
      button.id = "probe";
      button.textContent = "Probe";
      button.style.cssText =
        "position:fixed;left:40px;top:40px;width:120px;height:40px;z-index:2147483646";
      button.addEventListener(
        "click",
        () => (button.dataset.clicks = String(Number(button.dataset.clicks ?? "0") + 1)),
      );
      const cover = document.createElement("div");
      cover.id = "cover";
      cover.style.cssText =
        "position:fixed;left:0;top:0;width:400px;height:200px;z-index:2147483647";
      document.body.append(button, cover);
    });
    const probe = "#probe";

    await expect(clickWhenUsable(browser, "the probe button", probe, 1_000)).rejects.toThrow(
      'timed out waiting for the probe button to be usable: it is covered by <div id="cover">',
    );
    await browser.execute(() => document.getElementById("cover")?.remove());
    await browser.execute(
      () => ((document.getElementById("probe") as HTMLButtonElement).disabled = true),
    );
    await expect(clickWhenUsable(browser, "the probe button", probe, 1_000)).rejects.toThrow(
      "it is disabled",
    );
    expect(await (await browser.$(probe)).getAttribute("data-clicks")).toBeNull();

    await browser.execute(
      () => ((document.getElementById("probe") as HTMLButtonElement).disabled = false),
    );
    await clickWhenUsable(browser, "the probe button", probe);
    expect(await (await browser.$(probe)).getAttribute("data-clicks")).toBe("1");
  });
});
