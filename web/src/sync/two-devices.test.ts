import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { fakeCloudService } from "./testing/fake-cloud-service";
import { device, note, stillClock } from "./testing/store-fixture";

const HOUR = 3_600_000;

type Step =
  | { kind: "write"; on: 0 | 1; note: number; text: string }
  | { kind: "remove"; on: 0 | 1; note: number }
  | { kind: "sync"; on: 0 | 1 }
  | { kind: "wait"; ms: number };

const step: fc.Arbitrary<Step> = fc.oneof(
  fc.record({
    kind: fc.constant("write" as const),
    on: fc.constantFrom(0 as const, 1 as const),
    note: fc.integer({ min: 0, max: 5 }),
    text: fc.string({ maxLength: 6 }),
  }),
  fc.record({
    kind: fc.constant("remove" as const),
    on: fc.constantFrom(0 as const, 1 as const),
    note: fc.integer({ min: 0, max: 5 }),
  }),
  fc.record({ kind: fc.constant("sync" as const), on: fc.constantFrom(0 as const, 1 as const) }),
  fc.record({ kind: fc.constant("wait" as const), ms: fc.integer({ min: 0, max: 120_000 }) }),
);

describe("two devices on one account", () => {
  it("end with every note and the same text whatever their clocks and pull timing", async () => {
    await fc.assert(
      fc.asyncProperty(
        fc.array(step, { minLength: 1, maxLength: 40 }),
        fc.integer({ min: -HOUR, max: HOUR }),
        fc.integer({ min: -HOUR, max: HOUR }),
        async (steps, skewA, skewB) => {
          const service = fakeCloudService();
          let time = Date.UTC(2025, 5, 1);
          const skews = [skewA, skewB];
          const devices = await Promise.all(
            skews.map((skew) => device(service, { clock: stillClock, now: () => time + skew })),
          );
          const written = new Set<string>();
          for (const s of steps) {
            if (s.kind === "wait") {
              time += s.ms;
              continue;
            }
            time += 1;
            const { store } = devices[s.on]!;
            if (s.kind === "sync") {
              await store.syncNow();
              continue;
            }
            const id = `n${s.note}`;
            if (s.kind === "remove") store.remove(id);
            else {
              const mine = store.get(id);
              const now = time + skews[s.on]!;
              store.put(
                mine
                  ? { ...mine, markdown: s.text, updatedAt: now, rev: mine.rev + 1 }
                  : note(id, s.text, now),
              );
              written.add(id);
            }
          }
          // Settle: each device syncs until neither has anything left to send.
          for (let round = 0; round < 6; round++) {
            for (const { store } of devices) await store.syncNow();
          }
          const a = devices[0]!.store;
          const b = devices[1]!.store;
          expect(a.dirtyCount() + b.dirtyCount()).toBe(0);
          // A copy kept against a deletion stays on its device by design; its source is gone.
          const view = (s: typeof a) => {
            const ids = [
              ...new Set([...s.cachedList().map((n) => n.id), ...s.cachedHiddenNoteIds()]),
            ];
            const shared = new Map<string, string | null>();
            for (const id of ids) {
              const kept = s.get(id);
              if (kept?.recovery?.localOnly) {
                expect(service.rows.get(kept.recovery.sourceDocId)?.deleted).toBe(true);
                continue;
              }
              shared.set(id, kept?.markdown ?? null);
            }
            return shared;
          };
          expect(view(a)).toEqual(view(b));
          for (const id of written) expect(view(a).has(id)).toBe(true);
          for (const [id, row] of service.rows)
            expect(view(a).get(id) ?? null).toBe(row.deleted ? null : row.markdown);
          devices.forEach(({ store }) => store.dispose());
        },
      ),
      { numRuns: 150 },
    );
  });
});
