import { describe, expect, it } from "vitest";
import { kBadNoteBytesText, noteFromTextBytes } from "./note-bytes";

const encode = (text: string) => new TextEncoder().encode(text).buffer;

describe("noteFromTextBytes", () => {
  // Slices of a few bytes cut through every multi-byte character somewhere.
  const text = "\uFEFFcafé — 🚀 naïve\r\n".repeat(7) + "end";

  it.each([1, 2, 3, 5, 1 << 20])(
    "decodes slices of %i bytes into the whole text",
    async (slice) => {
      let pauses = 0;
      const note = await noteFromTextBytes(
        "a.md",
        encode(`42\n${text}`),
        async () => void pauses++,
        slice,
      );
      expect(note).toEqual({ path: "a.md", markdown: text, modified: 42 });
      // A turn of the event loop between every two slices.
      expect(pauses).toBe(Math.ceil(new TextEncoder().encode(text).length / slice) - 1);
    },
  );

  it("reads an empty note", async () => {
    await expect(noteFromTextBytes("e.md", encode("7\n"))).resolves.toEqual({
      path: "e.md",
      markdown: "",
      modified: 7,
    });
  });

  it.each(["", "\n# no time", "12a\nx", "12", "1".repeat(40) + "\nx"])(
    "refuses bytes without a time first (%j)",
    async (bytes) => {
      await expect(noteFromTextBytes("a.md", encode(bytes))).rejects.toBe(kBadNoteBytesText);
    },
  );
});
