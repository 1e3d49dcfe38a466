import { describe, expect, it } from "vitest";
import { createLegacyVaultPath } from "./legacy-vault";
import type { KeyValueStorage } from "../base/storage";

function memoryStorage(
  seed: Record<string, string> = {},
): KeyValueStorage & { data: Map<string, string> } {
  const data = new Map(Object.entries(seed));
  return {
    data,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
    removeItem: (key) => void data.delete(key),
  };
}

const broken: KeyValueStorage = {
  getItem: () => {
    throw new Error("SecurityError");
  },
  setItem: () => {
    throw new Error("QuotaExceededError");
  },
  removeItem: () => {
    throw new Error("SecurityError");
  },
};

describe("legacy vault path", () => {
  it("reads, stores and removes the one key", () => {
    const storage = memoryStorage({ "orvane4:vault": "/home/ada/old" });
    const legacy = createLegacyVaultPath(() => storage);
    expect(legacy.getVaultPath()).toBe("/home/ada/old");
    legacy.setVaultPath("/home/ada/new");
    expect(storage.data.get("orvane4:vault")).toBe("/home/ada/new");
    legacy.setVaultPath("");
    expect(storage.data.has("orvane4:vault")).toBe(false);
    expect(legacy.getVaultPath()).toBeNull();
  });

  it("answers null and ignores writes when storage fails, or cannot even be reached", () => {
    for (const storage of [
      () => broken,
      (): KeyValueStorage => {
        throw new Error("no storage");
      },
    ]) {
      const legacy = createLegacyVaultPath(storage);
      expect(legacy.getVaultPath()).toBeNull();
      expect(() => legacy.setVaultPath("/x")).not.toThrow();
      expect(() => legacy.setVaultPath("")).not.toThrow();
    }
  });
});
