import { describe, expect, it } from "vitest";
import { zipBundle } from "./zip-bundle";
import { readBack } from "./zip-readback";

const file = (path: string, text = path) => ({ path, bytes: new TextEncoder().encode(text) });

describe("zip bundles", () => {
  it("writes deflated entries in order, leading slashes dropped, past the folding size", async () => {
    // Folding at 64 KiB: the big file's deflated output passes it several times over.
    const big = new Uint8Array(300 * 1024).map((_, k) => (k * 2654435761) >>> 24);
    const files = [file("/a.md", "alpha"), { path: "b/big.bin", bytes: big }, file("c.json", "{}")];
    const result = await zipBundle(files, async () => {}, 64 * 1024);
    if (!result.ok) throw new Error(result.error);
    const entries = await readBack(result.blob);
    expect(entries.map((e) => [e.name, e.size, e.deflated])).toEqual([
      ["a.md", 5, true],
      ["b/big.bin", big.length, true],
      ["c.json", 2, true],
    ]);
    expect(entries[0]!.text).toBe("alpha");
  });

  it.each([
    [[file("a"), file("/")], "bundle file had an empty path"],
    [[file("a"), file("")], "bundle file had an empty path"],
    [[file("x/a"), file("/x/a")], "duplicate path in bundle: x/a"],
  ])("refuses %j", async (files, error) => {
    expect(await zipBundle(files)).toEqual({ ok: false, error });
  });
});
