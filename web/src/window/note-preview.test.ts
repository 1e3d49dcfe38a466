import { describe, expect, it } from "vitest";
import { previewOf } from "./note-preview";

describe("a listed note's preview", () => {
  it.each([
    ["a folder's listed note holds no text", undefined, ""],
    [
      "the title heading and an AI callout are passed over",
      "# Plan\n\n> [!orvane-ai] done\n- first item\n",
      "first item",
    ],
    ["a heading other than the title is kept", "# Trips\nPorto", "Trips"],
  ])("%s", (_, markdown, preview) => {
    const note = {
      id: "n",
      title: "Plan",
      updatedAt: 1,
      ...(markdown === undefined ? {} : { markdown }),
    };
    expect(previewOf(note)).toBe(preview);
  });

  it("is made from the record the row shows, each record its own", () => {
    const first = { id: "a", title: "A", updatedAt: 1, markdown: "one" };
    const second = { ...first, markdown: "two" };
    expect([previewOf(first), previewOf(second), previewOf(first)]).toEqual(["one", "two", "one"]);
  });
});
