// The Markdown grammar's inline pass, bounded. Its link, emphasis and autolink rules look back
// over everything read so far in a section, so one long paragraph of brackets ("[" × 200,000,
// "x", "]" × 200,000) or of links took tens of seconds, on opening and again on every key, since
// an edit reads its whole paragraph again. Here a section is read in pieces of at most
// `kInlinePieceChars`, cut at a line end where there is one, else after a space, so each piece
// costs at most a fixed amount; and only its first `kInlineSectionChars` are read at all: past
// them a paragraph stays plain text. Sections shorter than a piece, every ordinary paragraph,
// read exactly as before. Only the syntax tree is bounded: the text is never touched.

import type { Element, MarkdownParser } from "@lezer/markdown";

export const kInlinePieceChars = 2_000;
export const kInlineSectionChars = 10_000;

const kLineEnd = 10;
const kSpace = 32;
const kTab = 9;

/** Where the piece that starts at `from` ends: at most `piece` characters on, after a line end or a space if one is in reach. */
export function pieceEnd(text: string, from: number, piece: number): number {
  const limit = from + piece;
  if (limit >= text.length) return text.length;
  for (let at = limit - 1; at > from; at--) if (text.charCodeAt(at) === kLineEnd) return at + 1;
  for (let at = limit - 1; at > from; at--) {
    const code = text.charCodeAt(at);
    if (code === kSpace || code === kTab) return at + 1;
  }
  // No break in reach: never between the two halves of a surrogate pair.
  const before = text.charCodeAt(limit - 1);
  return before >= 0xd800 && before <= 0xdbff && limit - 1 > from ? limit - 1 : limit;
}

export interface InlineBounds {
  piece: number;
  section: number;
}

/** Makes `parser` read inline text within the bounds; answers the same parser. */
export function boundInlineParsing(
  parser: MarkdownParser,
  bounds: InlineBounds = { piece: kInlinePieceChars, section: kInlineSectionChars },
): MarkdownParser {
  const whole = parser.parseInline.bind(parser);
  parser.parseInline = (text: string, offset: number): Element[] => {
    if (text.length <= bounds.piece) return whole(text, offset);
    const read = Math.min(text.length, bounds.section);
    const elements: Element[] = [];
    for (let from = 0; from < read;) {
      const to = pieceEnd(text, from, Math.min(bounds.piece, read - from));
      for (const element of whole(text.slice(from, to), offset + from)) elements.push(element);
      from = to;
    }
    return elements;
  };
  return parser;
}
