import { existsSync, readFileSync } from "node:fs";
import { afterEach, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

describe("the harness", () => {
  it("starts the real window under automation, shoots it and leaves nothing running", async () => {
    app = await startApp();
    expect(app.start).toBe("normal");
    const shell = await app.browser.$("main.app-shell");
    expect(await shell.getAttribute("data-platform")).toBe("desktop");
    expect(await shell.getAttribute("data-window")).toBe("main");
    // The folder-root registry relies on Web Locks spanning the windows.
    expect(await app.browser.execute(() => typeof navigator.locks?.request)).toBe("function");
    const shot = await app.screenshot("harness-start");
    for (const file of [shot.page, shot.screen]) {
      expect(existsSync(file)).toBe(true);
      expect(readFileSync(file).subarray(1, 4).toString()).toBe("PNG");
    }
    const pids = [app.driverPid, app.appPid];
    await app.stop();
    app = undefined;
    expect(() => process.kill(pids[0]!, 0)).toThrow();
    // The app was the driver's child: gone, or at most a zombie nobody has reaped yet.
    const state = existsSync(`/proc/${pids[1]}/stat`)
      ? readFileSync(`/proc/${pids[1]}/stat`, "utf8").split(") ")[1]?.[0]
      : "gone";
    expect(["gone", "Z"]).toContain(state);
  });
});
