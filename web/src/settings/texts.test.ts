import { describe, expect, it } from "vitest";
import { shortcutToSend } from "./texts";

describe("the quick-note shortcut field", () => {
  it.each([
    ["", null],
    ["   ", null],
    [" Ctrl+Alt+K ", "Ctrl+Alt+K"],
    ["Ctrl+Alt+N", "Ctrl+Alt+N"],
  ])("sends %j as %j", (text, sent) => {
    expect(shortcutToSend(text)).toBe(sent);
  });
});
