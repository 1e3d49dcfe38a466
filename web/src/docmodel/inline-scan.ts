// Where every inline closer sits, found once per inline text: bracket and parenthesis partners
// from one stack pass, the unescaped positions of each delimiter, and backtick runs grouped by
// length. The reader asks these tables instead of rescanning from each opener, so a text full of
// "[", "*" or backticks still reads in linear time (plus a binary search per opener).

export type Delimiter = "**" | "__" | "~~" | "*" | "_" | "]]" | "</u>" | ">)" | "|";

const kDelimiters: readonly Delimiter[] = ["**", "__", "~~", "*", "_", "]]", "</u>", ">)", "|"];

/** Where closers sit in one inline text. */
export interface Closers {
  readonly text: string;
  /** The partner of the unescaped "[" or "(" at `open`, or -1. */
  partnerOf(open: number): number;
  /** First unescaped `delimiter` starting at or after `from` that ends by `to`, or -1. */
  next(delimiter: Delimiter, from: number, to: number): number;
  /** Start of the first backtick run of exactly `length` at or after `from` that ends by `to`. */
  nextRun(length: number, from: number, to: number): number;
}

export class InlineScan implements Closers {
  readonly text: string;
  private readonly partner: Int32Array;
  private readonly positions = new Map<Delimiter, number[]>();
  private readonly runsByLength = new Map<number, number[]>();

  constructor(text: string) {
    this.text = text;
    const n = text.length;
    this.partner = new Int32Array(n).fill(-1);
    for (const d of kDelimiters) this.positions.set(d, []);
    const parens: number[] = [];
    let escaped = false;
    for (let i = 0; i < n; i++) {
      const c = text.charCodeAt(i);
      if (c === 96 /* ` */) {
        // Backtick runs are raw: backslashes do not apply inside code.
        let j = i;
        while (j < n && text.charCodeAt(j) === 96) j++;
        const length = j - i;
        let list = this.runsByLength.get(length);
        if (!list) this.runsByLength.set(length, (list = []));
        list.push(i);
        i = j - 1;
        escaped = false;
        continue;
      }
      if (escaped) {
        escaped = false;
        continue;
      }
      switch (c) {
        case 92 /* \ */:
          escaped = true;
          break;
        case 93 /* ] */:
          if (text.charCodeAt(i + 1) === 93) this.positions.get("]]")!.push(i);
          break;
        case 40 /* ( */:
          parens.push(i);
          break;
        case 41 /* ) */: {
          const open = parens.pop();
          if (open !== undefined) this.partner[open] = i;
          break;
        }
        case 42 /* * */:
          this.positions.get("*")!.push(i);
          if (text.charCodeAt(i + 1) === 42) this.positions.get("**")!.push(i);
          break;
        case 95 /* _ */:
          this.positions.get("_")!.push(i);
          if (text.charCodeAt(i + 1) === 95) this.positions.get("__")!.push(i);
          break;
        case 126 /* ~ */:
          if (text.charCodeAt(i + 1) === 126) this.positions.get("~~")!.push(i);
          break;
        case 60 /* < */:
          if (text.startsWith("</u>", i)) this.positions.get("</u>")!.push(i);
          break;
        case 62 /* > */:
          if (text.charCodeAt(i + 1) === 41) this.positions.get(">)")!.push(i);
          break;
        case 124 /* | */:
          this.positions.get("|")!.push(i);
          break;
      }
    }
    this.pairBrackets();
  }

  /**
   * Brackets pair up outside code spans, the way the reader meets them from the text's start: a
   * "]" shown as code does not close a link's text, and a link's target is raw text, so a
   * backtick in it opens no code.
   */
  private pairBrackets(): void {
    pairBrackets(this.text, this.partner, this);
  }

  /** The partner of the unescaped "[" or "(" at `open`, or -1. */
  partnerOf(open: number): number {
    return this.partner[open] ?? -1;
  }

  /** First unescaped `delimiter` starting at or after `from` that ends by `to`, or -1. */
  next(delimiter: Delimiter, from: number, to: number): number {
    return firstWithin(this.positions.get(delimiter)!, from, to - delimiter.length);
  }

  /** Start of the first backtick run of exactly `length` at or after `from` that ends by `to`. */
  nextRun(length: number, from: number, to: number): number {
    const list = this.runsByLength.get(length);
    return list ? firstWithin(list, from, to - length) : -1;
  }
}

function firstWithin(sorted: number[], from: number, lastStart: number): number {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (sorted[mid]! < from) lo = mid + 1;
    else hi = mid;
  }
  const found = sorted[lo];
  return found !== undefined && found <= lastStart ? found : -1;
}

/**
 * The bracket pass over any closer search: `partner` receives each "[" partner; parentheses'
 * partners must already be in `closers`.
 */
export function pairBrackets(
  text: string,
  partner: Int32Array | Map<number, number>,
  closers: Closers,
): void {
  const n = text.length;
  const set = (open: number, close: number) =>
    partner instanceof Map ? partner.set(open, close) : (partner[open] = close);
  const brackets: number[] = [];
  for (let i = 0; i < n; i++) {
    const c = text.charCodeAt(i);
    if (c === 92 /* \ */) {
      i++;
    } else if (c === 96 /* ` */) {
      let j = i;
      while (j < n && text.charCodeAt(j) === 96) j++;
      const close = closers.nextRun(j - i, j, n);
      i = close < 0 ? j - 1 : close + (j - i) - 1;
    } else if (c === 91 /* [ */) {
      // A mention is taken whole before any link, so its brackets pair with nothing outside.
      const mentionEnd = text.charCodeAt(i + 1) === 91 ? mentionClose(text, i, closers) : -1;
      if (mentionEnd >= 0) i = mentionEnd + 1;
      else brackets.push(i);
    } else if (c === 93 /* ] */) {
      const open = brackets.pop();
      if (open === undefined) continue;
      set(open, i);
      if (text.charCodeAt(i + 1) !== 40 /* ( */) continue;
      // Skip the target as the link reader takes it: "<...>)" first, else the balancing ")".
      let end = -1;
      if (text.charCodeAt(i + 2) === 60 /* < */) {
        const angle = closers.next(">)", i + 3, n);
        if (angle >= 0) end = angle + 1;
      }
      if (end < 0) end = closers.partnerOf(i + 1);
      if (end >= 0) i = end;
    }
  }
}

export const kMentionKinds = ["note", "object", "date"] as const;

/** Start of the "]]" closing a well-formed mention that opens at `at`, or -1. */
export function mentionClose(text: string, at: number, closers: Closers): number {
  const close = closers.next("]]", at + 2, text.length);
  if (close < 0) return -1;
  const kind = kMentionKinds.find(
    (k) => text.startsWith(k + ":", at + 2) && at + 3 + k.length <= close,
  );
  if (!kind) return -1;
  const idStart = at + 3 + kind.length;
  const bar = closers.next("|", idStart, close);
  return (bar < 0 ? close : bar) > idStart ? close : -1;
}
