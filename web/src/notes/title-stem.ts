// File stems and titles: the page's own form of a safe file stem, and the tests the title follow
// makes on a note's current stem.

import { fileName } from "../base/file-kinds";

const kStemLimit = 80;
const kUnsafe = /[/\\:*?"<>|\u0000-\u001f\u007f]/g;
const kUntitledStem = /^Untitled(?:-\d+)?$/;

/** A title as a file stem: unsafe characters become "-", trimmed, no outer dots, at most 80 code points. */
export function titleToFileStem(title: string): string {
  let stem = String(title ?? "")
    .replace(kUnsafe, "-")
    .trim();
  stem = stem
    .replace(/^\.+|\.+$/g, "")
    .trim()
    .replace(/\s+/g, " ");
  if (stem === "") return "Untitled";
  return Array.from(stem).slice(0, kStemLimit).join("");
}

/** The last path segment without its last extension ("notes/Plan.md" → "Plan"). */
export function fileStemOf(path: string): string {
  const name = fileName(path);
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

/** "Untitled", alone or followed by a hyphen and digits: a name the app chose, free to follow the title. */
export const isUntitledStem = (stem: string): boolean => kUntitledStem.test(stem);
