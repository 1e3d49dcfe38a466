import { describe, expect, it } from "vitest";
import { kEditableMaxChars, kShownMaxChars, largeNoteMode } from "./large-note";

describe("a large note's mode", () => {
  it.each([
    [0, "edit"],
    [kEditableMaxChars, "edit"],
    [kEditableMaxChars + 1, "read-only"],
    [kShownMaxChars, "read-only"],
    [kShownMaxChars + 1, "refused"],
  ])("%i characters: %s", (length, mode) => expect(largeNoteMode(length)).toBe(mode));
});
