import { describe, expect, it } from "vitest";
import { cycledFocus } from "./focus-cycle";

describe("cycledFocus", () => {
  it.each([
    ["forward in the middle", 4, 1, false, 2],
    ["forward from the last wraps to the first", 4, 3, false, 0],
    ["back from the first wraps to the last", 4, 0, true, 3],
    ["back in the middle", 4, 2, true, 1],
    ["from outside, forward enters at the first", 4, -1, false, 0],
    ["from outside, back enters at the last", 4, -1, true, 3],
    ["a stale index counts as outside", 2, 5, false, 0],
    ["one control keeps the focus", 1, 0, false, 0],
    ["one control keeps it going back", 1, 0, true, 0],
    ["no controls: nothing to focus", 0, -1, false, null],
  ] as const)("%s", (_name, count, at, backwards, expected) => {
    expect(cycledFocus(count, at, backwards)).toBe(expected);
  });
});
