import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { parseInkFile } from "./ink-file";
import { inkPathFor } from "../base/ink-path";
import { createInkSaver, kInkSaveDelayMs, kInkWriteFailedText } from "./ink-saver";
import { readPdfForViewer } from "./open-pdf";
import { eraseAt, isStroke, newStroke, pressureFactor, type Stroke } from "./stroke";

const stroke = (page: number, ...pts: [number, number][]): Stroke => ({
  page,
  color: "#2B2B2B",
  width: 3.2,
  alpha: 1,
  pts: pts.map(([x, y]) => ({ x, y, p: 1 })),
});

describe("inkPathFor", () => {
  it.each([
    ["a/b/c.pdf", ".orvane4/ink/a__b__c.pdf.json"],
    ["Papers/a.pdf", ".orvane4/ink/Papers__a.pdf.json"],
    ["top.pdf", ".orvane4/ink/top.pdf.json"],
    // The stored format's known limit: both names share one ink file.
    ["a__b.pdf", ".orvane4/ink/a__b.pdf.json"],
    ["a/b.pdf", ".orvane4/ink/a__b.pdf.json"],
  ])("%s → %s", (path, ink) => expect(inkPathFor(path)).toBe(ink));
});

describe("parseInkFile", () => {
  const good = stroke(2, [0.1, 0.2], [0.3, 0.4]);
  it.each([
    ["a list of strokes", JSON.stringify([good]), [good]],
    ["an empty list", "[]", []],
    ["an object", "{}", []],
    ["not json", "not json", []],
    ["a number", "42", []],
    ["null", "null", []],
    [
      "a list with entries that cannot be drawn",
      JSON.stringify([good, 3, { page: 0, pts: [] }, { ...good, pts: [{ x: "a" }] }]),
      [good],
    ],
  ])("%s", (_name, text, strokes) => expect(parseInkFile(text)).toEqual(strokes));
});

describe("pressure and tools", () => {
  it.each([
    ["pen", 0.1, 0.3],
    ["pen", 0.05, 0.3],
    ["pen", 0.8, 1.6],
    ["pen", 0, 1],
    ["pen", Number.NaN, 1],
    ["pen", undefined, 1],
    ["mouse", 0.5, 1],
    ["touch", 0.1, 1],
  ])("%s at pressure %s gives p %s", (type, pressure, p) =>
    expect(pressureFactor(type, pressure)).toBeCloseTo(p, 10),
  );

  it("starts strokes with the tool's width and alpha", () => {
    expect(newStroke(3, "marker", "#DC2626", { x: 0, y: 0, p: 1 })).toMatchObject({
      page: 3,
      width: 22,
      alpha: 0.28,
      color: "#DC2626",
    });
    expect(newStroke(1, "pen", "#2B2B2B", { x: 0, y: 0, p: 1 })).toMatchObject({
      width: 3.2,
      alpha: 1,
    });
  });

  it("checks stored strokes", () => {
    expect(isStroke(stroke(1, [0, 0]))).toBe(true);
    expect(isStroke({ ...stroke(1, [0, 0]), page: 1.5 })).toBe(false);
    expect(isStroke({ ...stroke(1, [0, 0]), width: "3" })).toBe(false);
    expect(isStroke(null)).toBe(false);
  });
});

describe("eraseAt", () => {
  const list = [stroke(1, [0.5, 0.5]), stroke(1, [0.9, 0.9], [0.1, 0.1]), stroke(2, [0.5, 0.5])];
  it.each([
    ["just within reach", 0.5 + 0.0199, [list[1], list[2]]],
    ["exactly at the reach", 0.5 + 0.02, list],
    ["far away", 0.7, list],
  ])("%s", (_name, x, left) => expect(eraseAt(list, 1, { x, y: 0.5 })).toEqual(left));

  it("leaves other pages alone and takes every stroke within reach", () => {
    expect(eraseAt(list, 2, { x: 0.5, y: 0.5 })).toEqual([list[0], list[1]]);
    expect(eraseAt([list[0]!, list[0]!, list[2]!], 1, { x: 0.51, y: 0.5 })).toEqual([list[2]]);
  });
});

describe("the ink saver", () => {
  let writes: [string, string, string][];
  let failWith: string | null;
  let warnings: unknown[][];
  const saver = () =>
    createInkSaver({
      write: async (vault, path, text) => {
        writes.push([vault, path, text]);
        if (failWith) throw failWith;
        return 1;
      },
      setTimeout: (run, ms) => setTimeout(run, ms),
      clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
      warn: (...parts) => void warnings.push(parts),
    });
  const target = { vault: "/v", path: ".orvane4/ink/a.pdf.json" };

  beforeEach(() => {
    vi.useFakeTimers();
    writes = [];
    failWith = null;
    warnings = [];
  });
  afterEach(() => vi.useRealTimers());

  it("makes one write of the whole list 600 ms after the last of ten quick changes", async () => {
    const s = saver();
    const list: Stroke[] = [];
    for (let i = 0; i < 10; i++) {
      list.push(stroke(1, [i / 10, 0]));
      s.save(target, list);
      await vi.advanceTimersByTimeAsync(50);
    }
    expect(writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(kInkSaveDelayMs - 51);
    expect(writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(writes).toEqual([["/v", target.path, JSON.stringify(list)]]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(writes).toHaveLength(1);
  });

  it("takes the list as it was when handed over", async () => {
    const s = saver();
    const list = [stroke(1, [0, 0])];
    s.save(target, list);
    list.push(stroke(1, [1, 1]));
    await vi.advanceTimersByTimeAsync(kInkSaveDelayMs);
    expect(JSON.parse(writes[0]![2])).toHaveLength(1);
  });

  it("writes at once on flush and not again when the timer would have run", async () => {
    const s = saver();
    s.save(target, [stroke(1, [0, 0])]);
    await vi.advanceTimersByTimeAsync(100);
    await s.flush();
    expect(writes).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(kInkSaveDelayMs);
    expect(writes).toHaveLength(1);
    await s.flush();
    expect(writes).toHaveLength(1);
  });

  it("writes the pending list of one PDF before scheduling another's", async () => {
    const s = saver();
    s.save(target, [stroke(1, [0, 0])]);
    s.save({ vault: "/v", path: ".orvane4/ink/b.pdf.json" }, []);
    expect(writes.map((w) => w[1])).toEqual([".orvane4/ink/a.pdf.json"]);
    await vi.advanceTimersByTimeAsync(kInkSaveDelayMs);
    expect(writes.map((w) => [w[1], w[2]])).toEqual([
      [".orvane4/ink/a.pdf.json", JSON.stringify([stroke(1, [0, 0])])],
      [".orvane4/ink/b.pdf.json", "[]"],
    ]);
  });

  it("keeps a failed write quiet but logs a warning", async () => {
    failWith = "write failed: File name too long (os error 36)";
    const s = saver();
    s.save(target, []);
    await expect(s.flush()).resolves.toBeUndefined();
    expect(warnings).toEqual([[kInkWriteFailedText, target.path, failWith]]);
  });
});

describe("readPdfForViewer", () => {
  const bytes = new Uint8Array([37, 80, 68, 70]).buffer;
  const reads = (ink: () => Promise<{ markdown: string }>) => {
    const calls: string[] = [];
    return {
      calls,
      deps: {
        vaultReadBytes: async (vault: string, path: string) => {
          calls.push(`bytes ${vault} ${path}`);
          return bytes;
        },
        vaultRead: async (vault: string, path: string) => {
          calls.push(`read ${vault} ${path}`);
          return { path, modified: 1, ...(await ink()) };
        },
      },
    };
  };
  const good = [stroke(1, [0.2, 0.2])];

  it("reads the bytes, then the ink under the flattened path", async () => {
    const { calls, deps } = reads(async () => ({ markdown: JSON.stringify(good) }));
    const result = await readPdfForViewer(deps, "/v", "Papers/sub/a.pdf");
    expect(calls).toEqual([
      "bytes /v Papers/sub/a.pdf",
      "read /v .orvane4/ink/Papers__sub__a.pdf.json",
    ]);
    expect(result).toEqual({
      ok: true,
      pdf: {
        vault: "/v",
        relativePath: "Papers/sub/a.pdf",
        inkPath: ".orvane4/ink/Papers__sub__a.pdf.json",
        bytes,
        fileName: "a.pdf",
        strokes: good,
      },
    });
  });

  it.each([
    ["{}", async () => ({ markdown: "{}" })],
    ["not json", async () => ({ markdown: "not json" })],
    [
      "a missing file",
      async () => Promise.reject("read failed: No such file or directory (os error 2)"),
    ],
    [
      "a failing read",
      async () => Promise.reject(new Error("read failed: Permission denied (os error 13)")),
    ],
  ])("opens without strokes for ink that is %s", async (_name, ink) => {
    const result = await readPdfForViewer(reads(ink).deps, "/v", "a.pdf");
    expect(result.ok && result.pdf.strokes).toEqual([]);
    expect(result.ok && result.pdf.fileName).toBe("a.pdf");
  });

  it("fails with the user-error wording when the bytes cannot be read", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const deps = {
      ...reads(async () => ({ markdown: "[]" })).deps,
      vaultReadBytes: () => Promise.reject("read failed: Is a directory (os error 21)"),
    };
    await expect(readPdfForViewer(deps, "/v", "a.pdf")).resolves.toEqual({
      ok: false,
      message: "Couldn't open the PDF — something went wrong. Try again.",
    });
    expect(warn).toHaveBeenCalledWith(
      "[user-error]",
      "open the PDF",
      "read failed: Is a directory (os error 21)",
    );
    warn.mockRestore();
  });
});
