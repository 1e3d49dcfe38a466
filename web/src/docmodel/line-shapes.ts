// The line shapes the block reader recognises, each a small test on one line. "Indent" is up to
// three leading spaces throughout.

import { trailingKeepMarker, type TrailingMarker } from "./keep-markers";

export const kFenceOpen = /^ {0,3}(`{3,}|~{3,})(.*)$/;
export const kMathLine = /^ {0,3}\$\$ *$/;
export const kHeading = /^ {0,3}(#{1,6})(?:[ \t]+([\s\S]*))?$/;
export const kDivider = /^ {0,3}([-*_])\1{2,} *$/;
export const kQuoteStart = /^ {0,3}>/;
export const kQuotePrefix = /^ {0,3}>[ \t]?/;
export const kCalloutHead = /^\[!([A-Za-z][A-Za-z0-9_-]*)\](?:[ \t]+([\s\S]*))?$/;
export const kCheckItem = /^ {0,3}[-*+][ \t]+\[([ xX])\](?:[ \t]+([\s\S]*))?$/;
export const kBulletItem = /^ {0,3}[-*+](?:[ \t]+([\s\S]*))?$/;
export const kNumberedItem = /^ {0,3}\d{1,9}[.)](?:[ \t]+([\s\S]*))?$/;
const kDetailsOpen = /^ {0,3}<details>\s*(?:<summary>([\s\S]*)<\/summary>)?$/;
const kDetailsClose = /^ {0,3}<\/details>$/;
const kDelimiterCell = /^:?-+:?$/;
const kLeadingWhite = /^[ \t]*/;

const kNonWhite = /\S/;
const kWhite = /\s/;

/**
 * Only white space (the set `trim` removes). Most lines end in something else, which answers at
 * once; deep indentation is then never scanned again at every nesting level.
 */
export function isBlank(line: string): boolean {
  if (line.length === 0) return true;
  if (!kWhite.test(line[line.length - 1]!)) return false;
  return !kNonWhite.test(line);
}

export function leadingWhite(line: string): number {
  return kLeadingWhite.exec(line)![0].length;
}

/** A closing fence for an opening run of `run`. */
export function closesFence(line: string, run: string): boolean {
  const m = /^ {0,3}(`{3,}|~{3,}) *$/.exec(line);
  return m !== null && m[1]![0] === run[0] && m[1]!.length >= run.length;
}

/** The summary text of a toggle's opening line ("" when it has none), or null. */
export function detailsOpen(line: string): string | null {
  const m = kDetailsOpen.exec(line.trimEnd());
  return m ? (m[1] ?? "") : null;
}

export function isDetailsClose(line: string): boolean {
  return kDetailsClose.test(line.trimEnd());
}

export function isListItem(line: string): boolean {
  return kBulletItem.test(line) || kNumberedItem.test(line) || kCheckItem.test(line);
}

/** Lines that belong to a list item above: one tab or at least two spaces or tabs. */
export function isChildIndented(line: string): boolean {
  const c0 = line.charCodeAt(0);
  if (c0 === 9) return true;
  const c1 = line.charCodeAt(1);
  return c0 === 32 && (c1 === 32 || c1 === 9);
}

/**
 * Trimmed text of a line whose rest is read as inline text. A white-space character kept by a
 * backslash before it survives at the end, so an escaped trailing space reads back as written.
 */
export function trimInlineLine(line: string): string {
  const end = line.trimEnd();
  let kept = end;
  if (end.length < line.length) {
    let slashes = 0;
    for (let k = end.length - 1; k >= 0 && end.charCodeAt(k) === 92; k--) slashes++;
    if (slashes % 2 === 1) kept = line.slice(0, end.length + 1);
  }
  return kept.trimStart();
}

/** Cells of a table row: outer pipes dropped, split at unescaped "|", escapes removed, trimmed. */
export function splitRow(line: string): string[] {
  let text = line.trim();
  if (text.startsWith("|")) text = text.slice(1);
  const cells: string[] = [];
  let cell = "";
  let endedOnPipe = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i]!;
    endedOnPipe = false;
    if (c === "\\" && i + 1 < text.length) {
      cell += text[++i];
    } else if (c === "|") {
      cells.push(cell.trim());
      cell = "";
      endedOnPipe = true;
    } else {
      cell += c;
    }
  }
  if (!endedOnPipe || cells.length === 0) cells.push(cell.trim());
  return cells;
}

export function isTableRowStart(line: string): boolean {
  return line.trimStart().startsWith("|");
}

export function isDelimiterRow(line: string): boolean {
  const cells = splitRow(line);
  return cells.length > 0 && cells.every((cell) => kDelimiterCell.test(cell));
}

export type MediaLine = {
  image: boolean;
  text: string;
  target: string;
  marker: TrailingMarker;
};

/** "![alt](target)" or "[text](target)" followed by a keep marker, or null. */
export function mediaLine(line: string): MediaLine | null {
  const trimmed = line.trim();
  const marker = trailingKeepMarker(trimmed);
  if (!marker) return null;
  const rest = trimmed.slice(0, marker.start).trim();
  const image = rest.startsWith("![");
  if (!image && !rest.startsWith("[")) return null;
  if (!rest.endsWith(")")) return null;
  const open = image ? 2 : 1;
  let sep = -1;
  for (let i = open; i < rest.length - 1; i++) {
    const c = rest.charCodeAt(i);
    if (c === 92) i++;
    else if (c === 93 && rest.charCodeAt(i + 1) === 40) {
      sep = i;
      break;
    }
  }
  if (sep < 0) return null;
  let target = rest.slice(sep + 2, -1);
  if (target.length >= 2 && target.startsWith("<") && target.endsWith(">"))
    target = target.slice(1, -1);
  const text = rest.slice(open, sep).replace(/\\([\s\S])/g, "$1");
  return { image, text, target, marker };
}
