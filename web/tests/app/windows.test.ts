import { afterEach, describe, expect, it } from "vitest";
import { startApp, until, xdotool, type RunningApp, kUserWaitMs } from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

describe("windows under automation", () => {
  it("makes a window opened later a handle of the session, with its own page", async () => {
    app = await startApp();
    const { browser } = app;
    const first = await browser.getWindowHandle();
    const window = await until("the main window", kUserWaitMs, async () =>
      (await xdotool("search", "--onlyvisible", "--pid", String(app!.appPid)))
        .split("\n")
        .filter(Boolean)
        .pop(),
    );
    await xdotool("windowfocus", "--sync", window);
    await xdotool("key", "--clearmodifiers", "ctrl+shift+n");
    const handles = await until("a second window handle", kUserWaitMs, async () => {
      const all = await browser.getWindowHandles();
      return all.length === 2 ? all : undefined;
    });
    expect(handles).toContain(first);
    await browser.switchToWindow(handles.find((handle) => handle !== first)!);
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
