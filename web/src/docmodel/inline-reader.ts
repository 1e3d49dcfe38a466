// Reading inline text into text, link and mention nodes. Left to right; every closer comes from
// the tables of InlineScan, so each character is looked at a bounded number of times.

import { InlineScan, kMentionKinds, mentionClose, type Closers } from "./inline-scan";
import { kDateId } from "./keep-markers";
import { kMaxDepth } from "./limits";
import type { InlineNode, TextNode, TextStyles } from "./types";

type StyleFlag = "bold" | "italic" | "underline" | "strike" | "code";

/** Key of a style set: its set entries, sorted. */
export function styleKey(styles: TextStyles | undefined): string {
  if (!styles) return "";
  return Object.entries(styles)
    .filter(([, value]) => value !== undefined && value !== false)
    .map(([name, value]) => (value === true ? name : `${name}=${String(value)}`))
    .sort()
    .join(",");
}

export function unescapeBackslashes(text: string): string {
  return text.indexOf("\\") < 0 ? text : text.replace(/\\([\s\S])/g, "$1");
}

class Output {
  readonly nodes: InlineNode[] = [];
  private lastKey = "";

  text(text: string, styles: TextStyles | undefined): void {
    if (text === "") return;
    const key = styleKey(styles);
    const last = this.nodes[this.nodes.length - 1];
    if (last && last.type === "text" && this.lastKey === key) {
      last.text += text;
      return;
    }
    this.nodes.push(
      key === "" ? { type: "text", text } : { type: "text", text, styles: { ...styles } },
    );
    this.lastKey = key;
  }

  other(node: InlineNode): void {
    this.nodes.push(node);
    this.lastKey = "";
  }
}

function withStyle(styles: TextStyles | undefined, flag: StyleFlag): TextStyles {
  return { ...styles, [flag]: true };
}

/** Inline text to nodes. Never fails; what matches no rule stays literal text. */
export function readInline(text: string): InlineNode[] {
  return text === "" ? [] : readInlineWith(new InlineScan(text));
}

/** The reader over any closer search; tests run it over a plain rescanning one too. */
export function readInlineWith(scan: Closers): InlineNode[] {
  const text = scan.text;
  const out = new Output();
  readRange(scan, 0, text.length, 0, undefined, out);
  return out.nodes;
}

function readRange(
  scan: Closers,
  from: number,
  to: number,
  depth: number,
  styles: TextStyles | undefined,
  out: Output,
): void {
  const text = scan.text;
  const nestable = depth < kMaxDepth;
  let plainStart = from;
  let i = from;
  const flush = (end: number) => {
    if (end > plainStart) out.text(text.slice(plainStart, end), styles);
  };
  while (i < to) {
    const c = text.charCodeAt(i);
    let next = -1; // where reading goes on after a recognised construct
    switch (c) {
      case 92 /* \ */:
        if (i + 1 < to) {
          flush(i);
          plainStart = i + 1;
          i += 2;
          continue;
        }
        break;
      case 91 /* [ */:
        if (text.charCodeAt(i + 1) === 91) next = mention(scan, i, to, out, flush);
        if (next < 0 && nestable) next = link(scan, i, to, depth, styles, out, flush);
        break;
      case 96 /* ` */: {
        let j = i;
        while (j < to && text.charCodeAt(j) === 96) j++;
        const length = j - i;
        const close = scan.nextRun(length, j, to);
        if (close < 0) {
          i = j; // the whole unmatched run is literal
          continue;
        }
        flush(i);
        let code = text.slice(j, close);
        if (code.length >= 2 && code.startsWith(" ") && code.endsWith(" ") && code.trim() !== "") {
          code = code.slice(1, -1);
        }
        out.text(code, withStyle(styles, "code"));
        next = close + length;
        break;
      }
      case 42 /* * */:
      case 95 /* _ */: {
        if (!nestable) break;
        const single = c === 42 ? "*" : "_";
        if (text.charCodeAt(i + 1) === c) {
          const pair = c === 42 ? "**" : "__";
          const close = scan.next(pair, i + 2, to);
          if (close < 0) {
            i += 2; // an unclosed pair stays literal
            continue;
          }
          flush(i);
          readRange(scan, i + 2, close, depth + 1, withStyle(styles, "bold"), out);
          next = close + 2;
        } else {
          const close = scan.next(single, i + 1, to);
          if (close < 0) break;
          flush(i);
          readRange(scan, i + 1, close, depth + 1, withStyle(styles, "italic"), out);
          next = close + 1;
        }
        break;
      }
      case 126 /* ~ */: {
        if (!nestable || text.charCodeAt(i + 1) !== 126) break;
        const close = scan.next("~~", i + 2, to);
        if (close < 0) {
          i += 2;
          continue;
        }
        flush(i);
        readRange(scan, i + 2, close, depth + 1, withStyle(styles, "strike"), out);
        next = close + 2;
        break;
      }
      case 60 /* < */: {
        if (!nestable || !text.startsWith("<u>", i) || i + 3 > to) break;
        const close = scan.next("</u>", i + 3, to);
        if (close < 0) break;
        flush(i);
        readRange(scan, i + 3, close, depth + 1, withStyle(styles, "underline"), out);
        next = close + 4;
        break;
      }
      case 64 /* @ */: {
        if (i + 11 > to) break;
        const date = text.slice(i + 1, i + 11);
        if (!kDateId.test(date)) break;
        flush(i);
        out.other({ type: "mention", kind: "date", id: date, label: date });
        next = i + 11;
        break;
      }
    }
    if (next < 0) {
      i++;
    } else {
      i = next;
      plainStart = next;
    }
  }
  flush(to);
}

/** "[[kind:id|label]]" at `at`; answers where reading goes on, or -1. */
function mention(
  scan: Closers,
  at: number,
  to: number,
  out: Output,
  flush: (end: number) => void,
): number {
  const text = scan.text;
  const close = mentionClose(text, at, scan);
  if (close < 0 || close + 2 > to) return -1;
  const kind = kMentionKinds.find((k) => text.startsWith(k + ":", at + 2))!;
  const idStart = at + 3 + kind.length;
  const bar = scan.next("|", idStart, close);
  const id = unescapeBackslashes(text.slice(idStart, bar < 0 ? close : bar));
  const label = bar < 0 ? id : unescapeBackslashes(text.slice(bar + 1, close));
  flush(at);
  out.other({ type: "mention", kind, id, label });
  return close + 2;
}

/** "[content](target)" at `at`; answers where reading goes on, or -1. */
function link(
  scan: Closers,
  at: number,
  to: number,
  depth: number,
  styles: TextStyles | undefined,
  out: Output,
  flush: (end: number) => void,
): number {
  const text = scan.text;
  const closeBracket = scan.partnerOf(at);
  if (closeBracket < 0 || closeBracket + 1 >= to || text.charCodeAt(closeBracket + 1) !== 40)
    return -1;
  const open = closeBracket + 1;
  let href: string | null = null;
  let end = -1;
  if (text.charCodeAt(open + 1) === 60 /* < */) {
    const angle = scan.next(">)", open + 2, to);
    if (angle >= 0) {
      href = text.slice(open + 2, angle);
      end = angle + 2;
    }
  }
  if (href === null) {
    const closeParen = scan.partnerOf(open);
    if (closeParen < 0 || closeParen >= to) return -1;
    href = text.slice(open + 1, closeParen);
    end = closeParen + 1;
  }
  const inner = new Output();
  readRange(scan, at + 1, closeBracket, depth + 1, styles, inner);
  const content = new Output();
  for (const node of inner.nodes) {
    if (node.type === "text") content.text(node.text, node.styles);
    else if (node.type === "mention") content.text(node.label, styles);
    else for (const part of node.content) content.text(part.text, part.styles);
  }
  flush(at);
  out.other({ type: "link", href, content: content.nodes as TextNode[] });
  return end;
}
