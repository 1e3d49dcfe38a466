import { describe, expect, it } from "vitest";
import {
  advanceDeletions,
  restorationHold,
  rootStateOfMirror,
  tombstoneFor,
  type DeletionState,
  type MirrorStatus,
} from "./mirror-deletions";

const baseline = {
  a: { rev: 3, serverTs: 1_000, localMtime: 900 },
  b: { rev: 1, serverTs: 2_000, localMtime: 1_900 },
};
const empty: DeletionState = { candidates: new Set(), intents: { generation: 1, intents: {} } };
const look = (missing: string[], present: string[] = [], generation = 1) => ({
  generation,
  missing: new Set(missing),
  present: new Set(present),
  baseline,
});
/** Runs the cycles one after another from nothing and answers the last state. */
const cycles = (...looks: ReturnType<typeof look>[]) => looks.reduce(advanceDeletions, empty);

describe("deletions confirmed over two cycles", () => {
  it("makes a file missing in one cycle only a candidate", () => {
    const state = cycles(look(["a"]));
    expect([...state.candidates]).toEqual(["a"]);
    expect(state.intents.intents).toEqual({});
  });

  it("never makes an intent of a file missing once and back in the next cycle", () => {
    const state = cycles(look(["a"]), look([], ["a"]), look(["a"]));
    expect(state.intents.intents).toEqual({});
    expect([...state.candidates]).toEqual(["a"]);
  });

  it("makes an intent at the baseline's rev and stamp when still missing a cycle later", () => {
    const state = cycles(look(["a"]), look(["a", "b"]));
    expect(state.intents.intents).toEqual({ a: { rev: 3, updatedAt: 1_000, acknowledged: false } });
    expect([...state.candidates]).toEqual(["b"]);
  });

  it("clears an intent whose file reappears", () => {
    const state = cycles(look(["a"]), look(["a"]), look([], ["a"]));
    expect(state.intents.intents).toEqual({});
  });

  it("starts with no intents nor candidates under another credential generation", () => {
    const state = cycles(look(["a"]), look(["a"]), look(["a"], [], 2));
    expect(state.intents).toEqual({ generation: 2, intents: {} });
    expect([...state.candidates]).toEqual(["a"]);
  });

  it("ignores a missing id without a baseline (never synced)", () => {
    expect(cycles(look(["never-synced"]), look(["never-synced"])).intents.intents).toEqual({});
  });
});

describe("an intent's tombstone", () => {
  const intent = { rev: 3, updatedAt: 1_000, acknowledged: false };
  it.each([
    ["no service row", undefined, 500, { rev: 4, updatedAt: 1_001 }],
    [
      "a higher service rev",
      { rev: 7, updatedAt: 5_000, deleted: false },
      500,
      { rev: 8, updatedAt: 5_001 },
    ],
    [
      "a clock past both",
      { rev: 2, updatedAt: 900, deleted: false },
      9_000,
      { rev: 4, updatedAt: 9_000 },
    ],
  ])("goes above the intent and the service with %s", (_, service, now, expected) => {
    expect(tombstoneFor("a", intent, service, now)).toEqual({ id: "a", ...expected });
  });

  it("is not pushed when the service has it deleted or it was acknowledged", () => {
    expect(tombstoneFor("a", intent, { rev: 9, updatedAt: 1, deleted: true }, 0)).toBeNull();
    expect(tombstoneFor("a", { ...intent, acknowledged: true }, undefined, 0)).toBeNull();
  });
});

describe("the restoration hold", () => {
  it.each<[number, number, boolean]>([
    [0, 0, false],
    [1, 1, true],
    [5, 5, true],
    [5, 4, false],
    [19, 10, false],
    [20, 10, false],
    [20, 11, true],
    [100, 51, true],
    [100, 50, false],
  ])("with %i live notes on the service, %i without a file here: held %s", (live, gone, held) => {
    const text = restorationHold(live, gone);
    expect(text).toBe(
      held ? `Folder restoration held: ${gone} notes on the service have no file here` : null,
    );
  });
});

describe("a mirror's status as its root's state", () => {
  it.each<[MirrorStatus, string]>([
    ["syncing", "syncing"],
    ["restoring", "restoring"],
    ["synced", "synced"],
    ["offline", "error"],
    ["conflict", "error"],
    ["error", "error"],
    ["revoked", "revoked"],
  ])("%s becomes %s", (status, state) => expect(rootStateOfMirror(status)).toBe(state));
});
