// Cuts of user text by code points, so an emoji or another character outside the basic plane is
// never split in half, and the names of copies.

export function cutCodePoints(text: string, max: number): string {
  // A text of at most `max` code units has at most `max` code points: no need to count them.
  if (text.length <= max) return text;
  const points = Array.from(text);
  return points.length <= max ? text : points.slice(0, max).join("");
}

/** At most `max` code points; a longer text keeps `max - 1` and ends in "…". */
export function cutWithEllipsis(text: string, max: number): string {
  const points = Array.from(text);
  return points.length <= max ? text : `${points.slice(0, max - 1).join("")}…`;
}

export const kDuplicateTitleMax = 70;
export const kDeleteTitleMax = 36;
export const kPreviewMax = 180;

/** "<title> (copy)", then "(copy 2)", "(copy 3)", …: the first not used by any note of the window. */
export function copyTitle(title: string, taken: ReadonlySet<string>): string {
  const base = cutCodePoints(title, kDuplicateTitleMax);
  const first = `${base} (copy)`;
  if (!taken.has(first)) return first;
  for (let n = 2; ; n++) {
    const next = `${base} (copy ${n})`;
    if (!taken.has(next)) return next;
  }
}

// An AI callout line: ">", optional blanks, "[!orvane-".
const kCalloutLine = /^>\s*\[!orvane-/;
const kLeadMarker = /^(?:#{1,6}\s+|[-*+]\s+(?:\[[ xX]\]\s+)?|\d+[.)]\s+|>\s*)/;

/** The first non-empty line that is not the title heading nor an AI callout, its marker removed, cut to 180. */
export function notePreview(markdown: string, title: string): string {
  // Line by line without splitting the whole note: the preview is usually in its first lines.
  for (let start = 0; start <= markdown.length;) {
    let end = markdown.indexOf("\n", start);
    if (end < 0) end = markdown.length;
    const line = markdown.slice(start, end).trim();
    start = end + 1;
    if (line === "" || kCalloutLine.test(line)) continue;
    const heading = /^#{1,6}\s+(.*)$/.exec(line);
    if (heading && heading[1]!.trim() === title.trim()) continue;
    const text = line.replace(kLeadMarker, "").trim();
    if (text === "") continue;
    return cutCodePoints(text, kPreviewMax);
  }
  return "";
}
