import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { filterNotes, type FilteredNote } from "./note-filter";

const note = (id: string, title: string, updatedAt: number): FilteredNote => ({
  id,
  title,
  updatedAt,
});

describe("the search popover's notes", () => {
  it("with no query: the five most recently updated", () => {
    const notes = Array.from({ length: 9 }, (_, k) => note(`n${k}`, `T${k}`, k));
    expect(filterNotes(notes, "  ").map((n) => n.id)).toEqual(["n8", "n7", "n6", "n5", "n4"]);
  });

  it("matches titles case-insensitively, newest first, ties by id, at most eight", () => {
    const notes = [
      note("b", "Plan B", 5),
      note("a", "plan a", 5),
      note("c", "Other", 9),
      note("d", "PLANS", 7),
    ];
    expect(filterNotes(notes, "PLAN").map((n) => n.id)).toEqual(["d", "a", "b"]);
  });

  it("agrees with sorting the whole list", () => {
    const arb = fc.array(
      fc.record({
        id: fc.string({ maxLength: 3 }),
        title: fc.constantFrom("alpha", "beta", "Alphabet", "gamma"),
        updatedAt: fc.nat(20),
      }),
      { maxLength: 60 },
    );
    fc.assert(
      fc.property(arb, fc.constantFrom("", "al", "BET", "zz"), (raw, query) => {
        const notes = raw.map((r, k) => note(`${r.id}-${k}`, r.title, r.updatedAt));
        const expected = notes
          .filter((n) => query === "" || n.title.toLowerCase().includes(query.toLowerCase()))
          .sort((a, b) => b.updatedAt - a.updatedAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0))
          .slice(0, query === "" ? 5 : 8);
        expect(filterNotes(notes, query)).toEqual(expected);
      }),
    );
  });
});
