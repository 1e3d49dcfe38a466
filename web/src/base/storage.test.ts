import { describe, expect, it } from "vitest";
import { readStored, writeStored } from "./storage";

describe("the stored settings", () => {
  it("storage that throws gives the default and reports nothing", () => {
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("quota");
      },
      removeItem: () => {
        throw new Error("denied");
      },
    };
    expect(readStored(broken, "k")).toBeNull();
    expect(() => writeStored(broken, "k", "v")).not.toThrow();
    expect(() => writeStored(broken, "k", null)).not.toThrow();
  });

  it("reads, writes and removes through a storage that works", () => {
    const data = new Map<string, string>();
    const storage = {
      getItem: (key: string) => data.get(key) ?? null,
      setItem: (key: string, value: string) => void data.set(key, value),
      removeItem: (key: string) => void data.delete(key),
    };
    expect(readStored(storage, "k")).toBeNull();
    writeStored(storage, "k", "v");
    expect(readStored(storage, "k")).toBe("v");
    writeStored(storage, "k", null);
    expect(data.has("k")).toBe(false);
    expect(readStored(null, "k")).toBeNull();
  });
});
