// Small pure pieces of the block editor: the date mention, block links, the "[[" note search,
// the code-point selection and the attachment rules.

/** Today's date in the user's own time zone, YYYY-MM-DD (not UTC's date). */
export function localDate(now: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

const kBlockFragment = /^#?b=([A-Za-z0-9_-]+)$/;

/** The block id of a location fragment "#b=<id>", or null; the id is matched, never queried. */
export function blockIdFromHash(hash: string): string | null {
  return kBlockFragment.exec(hash)?.[1] ?? null;
}

export interface NoteHit {
  id: string;
  title: string;
}

export const kNoteSearchLimit = 12;

/** Notes other than the current one whose title holds the query (trimmed, lower case). */
export function searchNotes(
  notes: readonly { id: string; title?: string | null; deleted?: boolean }[],
  query: string,
  currentId: string | null,
): NoteHit[] {
  const wanted = query.trim().toLowerCase();
  const hits: NoteHit[] = [];
  for (const note of notes) {
    if (note.id === currentId || note.deleted) continue;
    const title = note.title || "Untitled";
    if (!title.toLowerCase().includes(wanted)) continue;
    hits.push({ id: note.id, title });
    if (hits.length === kNoteSearchLimit) break;
  }
  return hits;
}

/** The text between two UTF-16 offsets of `text`, as a code-point range. */
export function codePointRange(
  text: string,
  from: number,
  to: number,
): { from: number; to: number } {
  const count = (end: number) => Array.from(text.slice(0, end)).length;
  return { from: count(from), to: count(to) };
}

/**
 * Where the selected `text` stands in the note's Markdown: its `occurrence`-th (from 0) match at
 * or after `from`, the start of the selection's own block; the first match from `from`, or in
 * the whole text, when the block's Markdown holds fewer. -1 when the text is not there at all.
 */
export function selectionOffset(
  markdown: string,
  text: string,
  from: number,
  occurrence: number,
): number {
  let at = markdown.indexOf(text, from);
  const first = at;
  for (let k = 0; k < occurrence && at >= 0; k++) at = markdown.indexOf(text, at + text.length);
  if (at >= 0) return at;
  return first >= 0 ? first : markdown.indexOf(text);
}

/** How many times `text` stands in `before`, which ends where the selection starts. */
export function occurrencesBefore(before: string, text: string): number {
  let count = 0;
  for (let at = before.indexOf(text); at >= 0; at = before.indexOf(text, at + text.length)) count++;
  return count;
}

export const kAttachmentLimitBytes = 26_214_400;
export const kAttachmentTexts = {
  tooLarge: (bytes: number) =>
    `That file is ${Math.round(bytes / 1_048_576)} MB — the limit is 25 MB.`,
  signIn: "Sign in to attach files.",
  failed: "Upload failed.",
} as const;

/** "." and the last extension in lower case when it is 1 to 8 letters or digits; else "". */
export function attachmentExtension(name: string): string {
  const match = /\.([A-Za-z0-9]{1,8})$/.exec(name);
  return match ? "." + match[1]!.toLowerCase() : "";
}

/**
 * "<user id>/<note id, or loose>/<16 hex digits><extension>". The note id is encoded so that it
 * stays one path segment whatever it holds ("..", "/").
 */
export function attachmentPath(
  userId: string,
  noteId: string | null,
  digestHex16: string,
  fileName: string,
): string {
  const note = noteId ? encodeURIComponent(noteId).replace(/\./g, "%2E") : "loose";
  return `${userId}/${note}/${digestHex16}${attachmentExtension(fileName)}`;
}

/** The one replacement that turns `before` into `after` (common head and tail kept), so a
 * write from the block editor changes only what changed in the surface's own text. */
export function textChange(
  before: string,
  after: string,
): { from: number; to: number; insert: string } {
  let head = 0;
  const shorter = Math.min(before.length, after.length);
  while (head < shorter && before.charCodeAt(head) === after.charCodeAt(head)) head++;
  // Never split a surrogate pair.
  if (head > 0 && head < shorter && (before.charCodeAt(head - 1) & 0xfc00) === 0xd800) head--;
  let tail = 0;
  while (
    tail < shorter - head &&
    before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)
  )
    tail++;
  if (tail > 0 && (after.charCodeAt(after.length - tail) & 0xfc00) === 0xdc00) tail--;
  return { from: head, to: before.length - tail, insert: after.slice(head, after.length - tail) };
}
