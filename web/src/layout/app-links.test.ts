import { describe, expect, it, vi } from "vitest";
import {
  appLinks,
  kDefaultWebsiteOrigin,
  kOpenExternalLog,
  openExternal,
  resolveAppApiUrl,
} from "./app-links";

const links = { websiteOrigin: "https://site.example", supportAddress: "help@site.example" };

describe("appLinks", () => {
  it.each([
    ["http://127.0.0.1:5434/", "http://127.0.0.1:5434"],
    ["https://site.example/some/path", "https://site.example"],
    ["javascript:alert(1)", kDefaultWebsiteOrigin],
    ["not an address", kDefaultWebsiteOrigin],
    [undefined, kDefaultWebsiteOrigin],
    [42, kDefaultWebsiteOrigin],
  ])("the boot record's %s gives the website %s", (boot, origin) =>
    expect(appLinks(boot).websiteOrigin).toBe(origin),
  );
});

describe("resolveAppApiUrl", () => {
  it.each([
    [true, "https://page.example", "/api/x?y=1", "https://site.example/api/x?y=1"],
    [false, "https://page.example", "/api/x", "https://page.example/api/x"],
    [false, null, "/api/x", "https://site.example/api/x"],
  ])("shell %s, page %s: %s → %s", (nativeShell, pageOrigin, path, url) =>
    expect(resolveAppApiUrl(path, { nativeShell, pageOrigin }, links)).toBe(url),
  );

  it.each(["//evil.example/api", "https://evil.example/api", "api/x", "/\\evil.example"])(
    "refuses %s",
    (path) => {
      expect(() =>
        resolveAppApiUrl(path, { nativeShell: true, pageOrigin: null }, links),
      ).toThrow();
    },
  );
});

describe("openExternal", () => {
  it("opens web addresses through the shell, falling back to a window", async () => {
    const shellOpen = vi.fn(async () => null);
    const openWindow = vi.fn(() => ({}));
    await expect(
      openExternal("https://a.example/x", { nativeShell: true, shellOpen, openWindow }),
    ).resolves.toBe(true);
    expect(openWindow).not.toHaveBeenCalled();
    const failing = vi.fn(async () => Promise.reject("no handler"));
    await expect(
      openExternal("https://a.example/x", {
        nativeShell: true,
        shellOpen: failing,
        openWindow,
        log: () => {},
      }),
    ).resolves.toBe(true);
    expect(openWindow).toHaveBeenCalledWith("https://a.example/x");
  });

  it.each(["javascript:alert(1)", "file:///etc/passwd", "mailto:x@y", "not a url"])(
    "refuses %s with the log line",
    async (url) => {
      const log = vi.fn();
      const shellOpen = vi.fn();
      await expect(
        openExternal(url, { nativeShell: true, shellOpen, openWindow: () => ({}), log }),
      ).resolves.toBe(false);
      expect(shellOpen).not.toHaveBeenCalled();
      expect(log.mock.calls[0]?.[0]).toBe(kOpenExternalLog);
    },
  );

  it("a window that cannot be opened answers false", async () => {
    const openWindow = () => {
      throw new Error("blocked");
    };
    await expect(
      openExternal("https://a.example", {
        nativeShell: false,
        shellOpen: vi.fn(),
        openWindow,
        log: () => {},
      }),
    ).resolves.toBe(false);
  });
});
