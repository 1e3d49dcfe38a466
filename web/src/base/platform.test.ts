import { describe, expect, it } from "vitest";
import { isMac } from "./platform";

describe("isMac", () => {
  it.each([
    ["MacIntel", true],
    ["iPad", true],
    ["iPhone", true],
    ["iPod touch", true],
    ["Win32", false],
    ["Linux x86_64", false],
    ["Linux armv8l", false],
    ["", false],
  ])("reads %j as %s", (platform, mac) => {
    expect(isMac(platform)).toBe(mac);
  });

  it("reads the page's navigator when given no text", () => {
    const before = Object.getOwnPropertyDescriptor(globalThis, "navigator");
    try {
      Object.defineProperty(globalThis, "navigator", {
        value: { platform: "iPad" },
        configurable: true,
      });
      expect(isMac()).toBe(true);
      Object.defineProperty(globalThis, "navigator", {
        value: { platform: "Linux x86_64" },
        configurable: true,
      });
      expect(isMac()).toBe(false);
      Object.defineProperty(globalThis, "navigator", { value: undefined, configurable: true });
      expect(isMac()).toBe(false);
    } finally {
      if (before) Object.defineProperty(globalThis, "navigator", before);
      else delete (globalThis as { navigator?: unknown }).navigator;
    }
  });
});
