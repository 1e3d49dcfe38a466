import { describe, expect, it } from "vitest";
import { createRootsLock } from "./lock";
import { memoryLocks } from "./testing/pages";

describe("the registry lock", () => {
  it.each([
    { name: "with Web Locks", locks: true },
    { name: "with the page queue alone", locks: false },
  ])("runs work one turn at a time, $name, and goes on after a failure", async ({ locks }) => {
    const manager = locks ? memoryLocks() : undefined;
    const lock = createRootsLock(() => manager);
    const order: string[] = [];
    let release = () => {};
    const first = lock(async () => {
      order.push("first starts");
      await new Promise<void>((done) => (release = done));
      order.push("first fails");
      throw new Error("first");
    });
    const second = lock(async () => {
      order.push("second runs");
      return 2;
    });
    await new Promise((done) => setTimeout(done, 0));
    expect(order).toEqual(["first starts"]);
    release();
    await expect(first).rejects.toThrow("first");
    await expect(second).resolves.toBe(2);
    expect(order).toEqual(["first starts", "first fails", "second runs"]);
    expect(manager?.requests ?? []).toEqual(locks ? ["orvane4:roots", "orvane4:roots"] : []);
  });
});
