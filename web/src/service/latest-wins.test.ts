import { describe, expect, it } from "vitest";
import { latestWins } from "./latest-wins";

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((res) => (resolve = res));
  return { promise, resolve };
}

describe("latestWins", () => {
  it("drops the answer of a request overtaken by a newer one, whichever answers first", async () => {
    const gate = latestWins();
    const slow = deferred<string>();
    const fast = deferred<string>();
    const older = gate.run(() => slow.promise);
    const newer = gate.run(() => fast.promise);
    fast.resolve("new");
    slow.resolve("old");
    expect(await newer).toEqual({ current: true, value: "new" });
    expect(await older).toEqual({ current: false });
  });

  it("drop() makes a running request stale, and a later one answers again", async () => {
    const gate = latestWins();
    const pending = gate.run(async () => 1);
    gate.drop();
    expect(await pending).toEqual({ current: false });
    expect(await gate.run(async () => 2)).toEqual({ current: true, value: 2 });
  });
});
