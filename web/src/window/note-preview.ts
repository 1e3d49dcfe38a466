// The preview line of a listed note, made once per record and only for the rows a view draws:
// a list of 100,000 notes costs nothing until its rows are on screen.

import { notePreview } from "../base/text-cuts";
import type { NoteSummary } from "./app-state";

const previews = new WeakMap<NoteSummary, string>();

export function previewOf(note: NoteSummary): string {
  let preview = previews.get(note);
  if (preview === undefined) {
    preview = notePreview(note.markdown ?? "", note.title);
    previews.set(note, preview);
  }
  return preview;
}
