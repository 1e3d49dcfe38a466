// The search popover's local half: the notes whose title holds the query, newest first.

/** What the filter reads of a listed note. */
export interface FilteredNote {
  id: string;
  title: string;
  /** Milliseconds since 1970. */
  updatedAt: number;
}

export const kRecentCount = 5;
export const kResultCount = 8;

const newestFirst = (a: FilteredNote, b: FilteredNote) =>
  b.updatedAt - a.updatedAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

// Lower-cased titles, made once per list rather than once per keystroke.
const lowered = new WeakMap<readonly FilteredNote[], string[]>();
function lowerTitles(notes: readonly FilteredNote[]): string[] {
  let titles = lowered.get(notes);
  if (!titles) {
    titles = notes.map((note) => note.title.toLowerCase());
    lowered.set(notes, titles);
  }
  return titles;
}

/** Empty query: the five most recently updated; else up to eight title matches, case-insensitive, ties by id. */
export function filterNotes<T extends FilteredNote>(
  notes: readonly T[],
  query: string,
  limit = kResultCount,
): T[] {
  const needle = query.trim().toLowerCase();
  const count = needle === "" ? kRecentCount : limit;
  // One pass keeping the best `count`: no sort of the whole list per keystroke.
  const best: T[] = [];
  const titles = needle === "" ? null : lowerTitles(notes);
  for (let k = 0; k < notes.length; k++) {
    const note = notes[k]!;
    if (titles !== null && !titles[k]!.includes(needle)) continue;
    if (best.length === count && newestFirst(note, best[count - 1]!) >= 0) continue;
    let at = best.length;
    while (at > 0 && newestFirst(note, best[at - 1]!) < 0) at--;
    best.splice(at, 0, note);
    if (best.length > count) best.pop();
  }
  return best;
}
