// Where every inline closer sits, found once per inline text: bracket and parenthesis partners
// from one stack pass, the unescaped positions of each delimiter, and backtick runs grouped by
// length. The reader asks these tables instead of rescanning from each opener, so a text full of
// "[", "*" or backticks still reads in linear time (plus a binary search per opener).

export type Delimiter = "**" | "__" | "~~" | "*" | "_" | "]]" | "</u>" | ">)" | "|";

const kDelimiters: readonly Delimiter[] = ["**", "__", "~~", "*", "_", "]]", "</u>", ">)", "|"];

export class InlineScan {
  readonly text: string;
  private readonly partner: Int32Array;
  private readonly positions = new Map<Delimiter, number[]>();
  private readonly runsByLength = new Map<number, number[]>();

  constructor(text: string) {
    this.text = text;
    const n = text.length;
    this.partner = new Int32Array(n).fill(-1);
    for (const d of kDelimiters) this.positions.set(d, []);
    const brackets: number[] = [];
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
        case 91 /* [ */:
          brackets.push(i);
          break;
        case 93 /* ] */: {
          const open = brackets.pop();
          if (open !== undefined) this.partner[open] = i;
          if (text.charCodeAt(i + 1) === 93) this.positions.get("]]")!.push(i);
          break;
        }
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
