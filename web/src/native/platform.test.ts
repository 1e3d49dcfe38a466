import { describe, expect, it } from "vitest";
import { computePlatform, createPlatformProbe, isPhoneUserAgent } from "./platform";
import { fixedScope } from "./testing/harness";

const kDesktopLinux =
  "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";
const kIphone = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15";
const kAndroid = "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36";
const kMac = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15";

describe("computePlatform", () => {
  it.each([
    [
      "no bridge, desktop browser",
      { bridge: false, userAgent: kDesktopLinux, platformText: "Linux x86_64" },
      "web",
    ],
    [
      "no bridge, even on a phone",
      { bridge: false, userAgent: kIphone, platformText: "iPhone", touchPoints: 5 },
      "web",
    ],
    [
      "bridge, Linux desktop",
      { bridge: true, userAgent: kDesktopLinux, platformText: "Linux x86_64" },
      "desktop",
    ],
    ["bridge, empty texts", { bridge: true }, "desktop"],
    ["bridge, iPhone user agent", { bridge: true, userAgent: kIphone }, "mobile"],
    [
      "bridge, Android user agent",
      { bridge: true, userAgent: kAndroid, platformText: "Linux armv8l" },
      "mobile",
    ],
    [
      "bridge, android in lower case in the platform text",
      { bridge: true, platformText: "android" },
      "mobile",
    ],
    [
      "bridge, iPad platform text",
      { bridge: true, userAgent: kMac, platformText: "iPad" },
      "mobile",
    ],
    ["bridge, IPOD in capitals", { bridge: true, userAgent: "IPOD" }, "mobile"],
    [
      "bridge, MacIntel with touch points (iPadOS)",
      { bridge: true, userAgent: kMac, platformText: "MacIntel", touchPoints: 5 },
      "mobile",
    ],
    [
      "bridge, MacIntel with one touch point",
      { bridge: true, userAgent: kMac, platformText: "MacIntel", touchPoints: 1 },
      "desktop",
    ],
    [
      "bridge, macintel in lower case with touch points",
      { bridge: true, platformText: "macintel", touchPoints: 5 },
      "desktop",
    ],
  ] as const)("%s", (_name, values, expected) => {
    expect(computePlatform(fixedScope({ ...values }))).toBe(expected);
  });
});

describe("isPhoneUserAgent", () => {
  it.each([
    ["a phone browser with no shell", { userAgent: kIphone, platformText: "iPhone" }, true],
    ["Android", { userAgent: kAndroid, platformText: "Linux armv8l" }, true],
    [
      "iPadOS as a Mac with touch points",
      { userAgent: kMac, platformText: "MacIntel", touchPoints: 5 },
      true,
    ],
    ["a Mac", { userAgent: kMac, platformText: "MacIntel", touchPoints: 0 }, false],
    ["Linux desktop", { userAgent: kDesktopLinux, platformText: "Linux x86_64" }, false],
  ] as const)("%s: %s", (_name, values, expected) => {
    expect(isPhoneUserAgent(fixedScope({ bridge: false, ...values }))).toBe(expected);
  });
});

describe("createPlatformProbe", () => {
  it("keeps its first answer while isNativeShell follows the bridge", () => {
    const scope = fixedScope({ bridge: true, userAgent: kDesktopLinux });
    const probe = createPlatformProbe(scope);
    expect(probe.detectPlatform()).toBe("desktop");
    expect(probe.isDesktop()).toBe(true);

    scope.values.userAgent = kAndroid;
    scope.values.bridge = false;
    expect(probe.detectPlatform()).toBe("desktop");
    expect(probe.isMobile()).toBe(false);
    expect(probe.isNativeShell()).toBe(false);
  });

  it("decides on first use, not when made", () => {
    const scope = fixedScope({ bridge: false });
    const probe = createPlatformProbe(scope);
    scope.values.bridge = true;
    scope.values.userAgent = kIphone;
    expect(probe.isMobile()).toBe(true);
    expect(probe.isDesktop()).toBe(false);
  });
});
