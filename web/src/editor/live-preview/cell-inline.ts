// The simple inline formatting a table cell is drawn with: bold, italic, code, struck text and
// links. Answers pieces of plain text, never markup, so a cell's text reaches the page only as
// text nodes; a link keeps its address only when rendered HTML would.

import { isSafeUrl } from "../../docmodel";

export type CellPiece =
  | { kind: "text" | "strong" | "em" | "code" | "strike"; text: string }
  | { kind: "link"; text: string; target: string; href: string | null };

/**
 * A bare link target: no spaces, and parentheses only in balanced pairs (nested three deep, as
 * far as addresses go), so "wiki/A_(b)" stays one target.
 */
function bareTarget(depth: number): string {
  const plain = String.raw`[^()\s\\]|\\.`;
  return depth === 0 ? `(?:${plain})*` : `(?:${plain}|\\(${bareTarget(depth - 1)}\\))*`;
}

const kToken = new RegExp(
  [
    String.raw`\`([^\`]+)\``,
    String.raw`\*\*([^*]+)\*\*`,
    "~~([^~]+)~~",
    String.raw`\*([^*]+)\*`,
    String.raw`\[([^\]]*)\]\(\s*(?:<([^<>\n]*)>|(${bareTarget(3)}))(?:\s+"[^"]*")?\s*\)`,
  ].join("|"),
  "g",
);

export function cellPieces(text: string): CellPiece[] {
  const out: CellPiece[] = [];
  let at = 0;
  for (const match of text.matchAll(kToken)) {
    if (match.index > at) out.push({ kind: "text", text: text.slice(at, match.index) });
    const [, code, strong, strike, em, label, angled, bare] = match;
    const target = angled ?? bare;
    if (code !== undefined) out.push({ kind: "code", text: code });
    else if (strong !== undefined) out.push({ kind: "strong", text: strong });
    else if (strike !== undefined) out.push({ kind: "strike", text: strike });
    else if (em !== undefined) out.push({ kind: "em", text: em });
    else
      out.push({
        kind: "link",
        text: label ?? "",
        target: target ?? "",
        href: isSafeUrl(target ?? "") ? (target ?? "") : null,
      });
    at = match.index + match[0].length;
  }
  if (at < text.length) out.push({ kind: "text", text: text.slice(at) });
  return out;
}
