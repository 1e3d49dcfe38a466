import { describe, expect, it } from "vitest";
import { createFolderNoteTarget } from "./folder-note-target";

describe("the folder note write", () => {
  it("sends the last time it saw and moves on to the time each write answers", async () => {
    const writes: [string, number | null | undefined][] = [];
    const answers: (number | string)[] = [200, "conflict:900", 300];
    const target = createFolderNoteTarget({
      vault: "/v",
      path: "a.md",
      modified: 100,
      vaultWrite: async (_vault, _path, markdown, expected) => {
        writes.push([markdown, expected]);
        const answer = answers.shift()!;
        if (typeof answer === "string") throw answer;
        return answer;
      },
    });
    expect(await target.save("one")).toEqual({ ok: true });
    expect(await target.save("two")).toEqual({ ok: false, message: "conflict:900" });
    expect(await target.save("three")).toEqual({ ok: true });
    expect(writes).toEqual([
      ["one", 100],
      ["two", 200],
      ["three", 200],
    ]);
    expect(target.lastSeen()).toBe(300);
  });
});
