import { describe, expect, it } from "vitest";
import {
  kEditableMaxChars,
  kLoadPieceChars,
  kShownMaxChars,
  largeNoteMode,
  loadPieces,
} from "./large-note";

describe("a large note's mode", () => {
  it.each([
    [0, "edit"],
    [kEditableMaxChars, "edit"],
    [kEditableMaxChars + 1, "read-only"],
    [kShownMaxChars, "read-only"],
    [kShownMaxChars + 1, "refused"],
  ])("%i characters: %s", (length, mode) => expect(largeNoteMode(length)).toBe(mode));
});

describe("a read-only note's pieces", () => {
  it.each([
    ["empty", "", 10],
    ["shorter than a piece", "one\ntwo\n", 10],
    ["lines", "line one\nline two\nline three\nline four\n", 12],
    ["CRLF line ends", "alpha\r\nbeta\r\ngamma\r\ndelta\r\n", 8],
    ["a line longer than a piece", `${"x".repeat(25)}\nshort\n`, 10],
    ["no line end at all", "y".repeat(33), 10],
  ])(
    "%s: joined they are the text, each at most a piece, cut after a line end",
    (_name, text, size) => {
      const pieces = loadPieces(text, size);
      expect(pieces.join("")).toBe(text);
      for (const piece of pieces.slice(0, -1)) {
        expect(piece.length).toBeLessThanOrEqual(size);
        if (text.slice(0, size).includes("\n") && piece.length < size)
          expect(piece.endsWith("\n")).toBe(true);
        expect(piece.endsWith("\r")).toBe(false);
      }
    },
  );

  it("cuts 50 MB into pieces of about half a million characters", () => {
    const text = "A line of a large note.\n".repeat(2_100_000);
    const pieces = loadPieces(text);
    expect(pieces.length).toBe(Math.ceil(text.length / kLoadPieceChars));
    expect(pieces.every((piece) => piece.endsWith("\n"))).toBe(true);
    expect(pieces.join("") === text).toBe(true);
  });
});
