// The search popover's local half: the notes whose title holds the query, newest first.

import type { NoteSummary } from "./app-state";

export const kRecentCount = 5;
export const kResultCount = 8;

const newestFirst = (a: NoteSummary, b: NoteSummary) => b.updatedAt - a.updatedAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

/** Empty query: the five most recently updated; else up to eight title matches, case-insensitive, ties by id. */
export function filterNotes(notes: readonly NoteSummary[], query: string, limit = kResultCount): NoteSummary[] {
  const needle = query.trim().toLowerCase();
  const count = needle === "" ? kRecentCount : limit;
  // One pass keeping the best `count`: no sort of the whole list per keystroke.
  const best: NoteSummary[] = [];
  for (const note of notes) {
    if (needle !== "" && !note.title.toLowerCase().includes(needle)) continue;
    if (best.length === count && newestFirst(note, best[count - 1]!) >= 0) continue;
    let at = best.length;
    while (at > 0 && newestFirst(note, best[at - 1]!) < 0) at--;
    best.splice(at, 0, note);
    if (best.length > count) best.pop();
  }
  return best;
}
