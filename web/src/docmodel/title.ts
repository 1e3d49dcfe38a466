// A note's title from its first lines: the first line of body text, stripped of block markers and
// emphasis, else the front matter's title, else "Untitled".

export const kUntitled = "Untitled";
const kTitleLimit = 80;
const kRuleLine = /^\s*([-*_])(?:\s*\1){2,}\s*$/;
const kLeadingMarkers = /^(?:\s*(?:#{1,6}\s+|>\s*|[-*+]\s+|\d+\.\s+))+/;
const kFrontMatterTitle = /^title:\s*(.+)$/;

/**
 * At most `kTitleLimit` UTF-16 units, never ending inside a surrogate pair: a lone surrogate
 * cannot be sent to the native side as JSON, so a cut through an emoji would make the note's
 * name unusable.
 */
export function cutTitle(text: string): string {
  if (text.length <= kTitleLimit) return text;
  const last = text.charCodeAt(kTitleLimit - 1);
  const end = last >= 0xd800 && last <= 0xdbff ? kTitleLimit - 1 : kTitleLimit;
  return text.slice(0, end);
}

function unquote(text: string): string {
  let out = text.trim();
  if (/^["']/.test(out)) out = out.slice(1);
  if (/["']$/.test(out)) out = out.slice(0, -1);
  return out.trim();
}

/** Callers pass at most the first 2000 characters of a note. */
export function deriveTitle(markdown: string): string {
  const lines = String(markdown ?? "").split(/\r\n?|\n/);
  let bodyStart = 0;
  let frontTitle = "";
  if (lines[0]?.trim() === "---") {
    const close = lines.findIndex((line, k) => k > 0 && line.trim() === "---");
    if (close > 0) {
      bodyStart = close + 1;
      for (const line of lines.slice(1, close)) {
        const m = kFrontMatterTitle.exec(line.trim());
        if (m) {
          frontTitle = unquote(m[1]!);
          break;
        }
      }
    }
  }
  for (const line of lines.slice(bodyStart)) {
    if (kRuleLine.test(line)) continue;
    const text = line
      .replace(kLeadingMarkers, "")
      .replace(/[*_`~]/g, "")
      .trim();
    if (text !== "") return cutTitle(text);
  }
  return frontTitle !== "" ? cutTitle(frontTitle) : kUntitled;
}
