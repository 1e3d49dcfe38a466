import { describe, expect, it } from "vitest";
import { createInvokePlugin } from "../native";
import { buildFakeBridge, type FakeAnswer } from "../native/testing/fake-bridge";
import { openLinkTarget } from "./link-opener";

function opener(nativeShell: boolean, shellAnswer: FakeAnswer = { value: null }) {
  const fake = buildFakeBridge({
    windowLabel: "main",
    answers: { "plugin:shell|open": shellAnswer },
  });
  const invokePlugin = createInvokePlugin(() => fake.bridge);
  const windows: string[] = [];
  const deps = {
    nativeShell,
    shellOpen: (url: string) => invokePlugin("plugin:shell|open", { path: url }),
    openWindow: (url: string) => void windows.push(url),
  };
  const shellCalls = () =>
    fake.control.calls
      .filter((c) => c.command === "plugin:shell|open")
      .map((c) => (c.args as { path: string }).path);
  return { deps, windows, shellCalls };
}

describe("link targets against the bridge", () => {
  it.each([
    ["https://example.com", ["https://example.com"]],
    ["www.example.com", ["https://www.example.com"]],
    ["mailto:ada@example.com", ["mailto:ada@example.com"]],
    ["plan.md", []],
    ["notes/a.md", []],
    ["#top", []],
    ["javascript:alert(1)", []],
    ["data:text/html,x", []],
    ["file:///etc/passwd", []],
    ["ssh://host", []],
  ])("%j reaches shell open as %j", async (target, opened) => {
    const { deps, windows, shellCalls } = opener(true);
    await openLinkTarget(target, deps);
    expect(shellCalls()).toEqual(opened);
    expect(windows).toEqual([]);
  });

  it("falls back to a new window when shell open fails, and uses one in a browser", async () => {
    const failing = opener(true, { error: "no handler" });
    expect(await openLinkTarget("https://example.com", failing.deps)).toBe("https://example.com");
    expect(failing.windows).toEqual(["https://example.com"]);
    const browser = opener(false);
    await openLinkTarget("www.example.com", browser.deps);
    expect(browser.shellCalls()).toEqual([]);
    expect(browser.windows).toEqual(["https://www.example.com"]);
  });
});
