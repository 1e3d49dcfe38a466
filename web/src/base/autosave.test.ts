import { describe, expect, it } from "vitest";
import {
  confirmLeave,
  createAutosave,
  createOnFirstSave,
  kLeaveTexts,
  type SaveOutcome,
  type SaveTarget,
} from "./autosave";

/** A clock whose time moves only when the test says. */
function fakeClock() {
  let now = 0;
  const timers: { at: number; action: () => void; live: boolean }[] = [];
  return {
    after(ms: number, action: () => void) {
      const timer = { at: now + ms, action, live: true };
      timers.push(timer);
      return () => void (timer.live = false);
    },
    async advance(ms: number) {
      const end = now + ms;
      for (;;) {
        const next = timers.filter((t) => t.live && t.at <= end).sort((a, b) => a.at - b.at)[0];
        if (!next) break;
        now = next.at;
        next.live = false;
        next.action();
        await settle();
      }
      now = end;
      await settle();
    },
  };
}

const settle = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

function recordingTarget(answers: (SaveOutcome | "hang")[] = []) {
  const saved: string[] = [];
  const target: SaveTarget = {
    save(text) {
      saved.push(text);
      const answer = answers.shift() ?? { ok: true };
      return answer === "hang" ? new Promise(() => {}) : Promise.resolve(answer);
    },
  };
  return { saved, target };
}

describe("autosave", () => {
  it("saves 400 ms after the last edit, each new edit restarting the wait", async () => {
    const clock = fakeClock();
    const { saved, target } = recordingTarget();
    const autosave = createAutosave({ clock, target });
    autosave.load("a");
    autosave.edit("ab");
    await clock.advance(399);
    autosave.edit("abc");
    await clock.advance(399);
    expect(saved).toEqual([]);
    expect(autosave.dirty()).toBe(true);
    await clock.advance(1);
    expect(saved).toEqual(["abc"]);
    expect(autosave.dirty()).toBe(false);
  });

  it("saves at least every 2 s while edits keep coming, each save with the text of its moment", async () => {
    const clock = fakeClock();
    const { saved, target } = recordingTarget();
    const autosave = createAutosave({ clock, target });
    autosave.load("");
    let text = "";
    // A key every 100 ms for 5 s: the 400 ms wait never runs out.
    for (let ms = 100; ms <= 5000; ms += 100) {
      text += "k";
      autosave.edit(text);
      await clock.advance(100);
      if (ms === 1900) expect(saved).toEqual([]);
    }
    expect(saved).toEqual(["k".repeat(20), "k".repeat(40)]);
    expect(autosave.dirty()).toBe(true);
    // The pause at the end saves the rest 400 ms after the last key (made at 4.9 s).
    await clock.advance(299);
    expect(saved).toEqual(["k".repeat(20), "k".repeat(40)]);
    await clock.advance(1);
    expect(saved.at(-1)).toBe("k".repeat(50));
    expect(autosave.dirty()).toBe(false);
  });

  it("starts the longest wait again after a save, not from the first edit of the note", async () => {
    const clock = fakeClock();
    const { saved, target } = recordingTarget();
    const autosave = createAutosave({ clock, target });
    autosave.load("a");
    autosave.edit("ab");
    await clock.advance(400);
    expect(saved).toEqual(["ab"]);
    // 1.5 s later typing starts again: it is saved 2 s after its own first key, not 2 s after "ab".
    await clock.advance(1500);
    let text = "ab";
    for (let i = 0; i < 25; i++) {
      text += "c";
      autosave.edit(text);
      await clock.advance(100);
    }
    expect(saved).toEqual(["ab", "ab" + "c".repeat(20)]);
  });

  it("never writes a loaded note that was not edited, nor an edit undone back to it", async () => {
    const clock = fakeClock();
    const { saved, target } = recordingTarget();
    const autosave = createAutosave({ clock, target });
    autosave.load("# Loaded");
    await clock.advance(1000);
    expect(await autosave.flush()).toEqual({ ok: true });
    autosave.edit("# Loaded!");
    autosave.edit("# Loaded");
    await clock.advance(1000);
    expect(saved).toEqual([]);
    // Read lazily, the same: the text is compared when the wait ends.
    autosave.edit(() => "# Loaded!");
    autosave.edit(() => "# Loaded");
    await clock.advance(1000);
    expect(saved).toEqual([]);
    autosave.load("# Another");
    expect(autosave.dirty()).toBe(false);
  });

  it("keeps a failed save dirty, reports it, and the leave check asks", async () => {
    const clock = fakeClock();
    const failures: (string | null)[] = [];
    const { saved, target } = recordingTarget([
      { ok: false, message: "conflict:99" },
      { ok: false, message: "disk" },
    ]);
    const autosave = createAutosave({
      clock,
      target,
      onFailed: (message) => failures.push(message),
    });
    autosave.load("");
    autosave.edit("text");
    await clock.advance(400);
    expect(failures).toEqual(["conflict:99"]);
    expect(autosave.dirty()).toBe(true);
    const questions: string[] = [];
    const leave = await confirmLeave({
      autosave,
      clock,
      ask: async (q) => (questions.push(q), false),
    });
    expect(leave).toBe(false);
    expect(questions).toEqual([kLeaveTexts.question]);
    expect(saved).toEqual(["text", "text"]);
  });

  it("asks when the save is stuck for 5 s, and leaves at once after a good save", async () => {
    const clock = fakeClock();
    const { target } = recordingTarget(["hang"]);
    const autosave = createAutosave({ clock, target });
    autosave.load("");
    autosave.edit("x");
    const asked: string[] = [];
    const leaving = confirmLeave({ autosave, clock, ask: async (q) => (asked.push(q), true) });
    await clock.advance(4999);
    expect(asked).toEqual([]);
    await clock.advance(1);
    expect(await leaving).toBe(true);
    expect(asked).toEqual([kLeaveTexts.question]);

    const good = createAutosave({ clock, target: recordingTarget().target });
    good.load("");
    good.edit("y");
    expect(await confirmLeave({ autosave: good, clock, ask: async () => false })).toBe(true);
  });

  it("reads a lazily given text once, when the save runs", async () => {
    const clock = fakeClock();
    const { saved, target } = recordingTarget();
    const autosave = createAutosave({ clock, target });
    autosave.load("");
    let reads = 0;
    for (const text of ["a", "ab", "abc"]) autosave.edit(() => (reads++, text));
    expect(reads).toBe(0);
    await clock.advance(400);
    expect(reads).toBe(1);
    expect(saved).toEqual(["abc"]);
  });

  it("saves an edit made during a running save after it, with the newer text", async () => {
    const clock = fakeClock();
    const order: string[] = [];
    let release: () => void = () => {};
    const target: SaveTarget = {
      save(text) {
        order.push(`start ${text}`);
        return new Promise((done) => {
          release = () => {
            order.push(`end ${text}`);
            done({ ok: true });
          };
        });
      },
    };
    const autosave = createAutosave({ clock, target });
    autosave.load("");
    autosave.edit("a");
    await clock.advance(400);
    autosave.edit("ab");
    await clock.advance(400);
    expect(order).toEqual(["start a"]);
    release();
    await settle();
    expect(order).toEqual(["start a", "end a", "start ab"]);
    release();
    await settle();
    expect(autosave.dirty()).toBe(false);
  });

  it("makes one note for fast typing into an empty tab", async () => {
    const clock = fakeClock();
    const created: string[] = [];
    const written: string[] = [];
    let finishCreate: () => void = () => {};
    const target = createOnFirstSave(
      (text) =>
        new Promise((done) => {
          created.push(text);
          finishCreate = () =>
            done({ ok: true, target: { save: async (t) => (written.push(t), { ok: true }) } });
        }),
    );
    const autosave = createAutosave({ clock, target });
    autosave.load("");
    autosave.edit("H");
    autosave.edit("Hi");
    await clock.advance(400);
    autosave.edit("Hi!");
    const flushing = autosave.flush();
    await clock.advance(400);
    expect(created).toEqual(["Hi"]);
    finishCreate();
    await flushing;
    expect(created).toEqual(["Hi"]);
    expect(written).toEqual(["Hi!"]);
    expect(target.created()).toBe(true);
  });
});
