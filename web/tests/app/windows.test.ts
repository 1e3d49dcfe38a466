import { afterEach, describe, expect, it } from "vitest";
import { openSecondWindow, startApp, until, type RunningApp, kUserWaitMs } from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

describe("windows under automation", () => {
  it("makes a window opened later a handle of the session, with its own page", async () => {
    app = await startApp();
    const { browser } = app;
    const { first, second, handles } = await openSecondWindow(app);
    expect(handles).toContain(first);
    await browser.switchToWindow(second);
    const label = await until(
      "the new window's shell",
      kUserWaitMs,
      async () =>
        (await browser.execute(() =>
          document.querySelector("main.app-shell")?.getAttribute("data-window"),
        )) ?? undefined,
    );
    expect(label).toBe("main-1");
    await browser.switchToWindow(first);
    expect(
      await browser.execute(() =>
        document.querySelector("main.app-shell")?.getAttribute("data-window"),
      ),
    ).toBe("main");
  });
});
