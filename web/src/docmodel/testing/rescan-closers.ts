// A plainly quadratic closer search for the inline reader: every question scans forward from
// where it is asked. Slow on purpose; the property tests hold the fast tables to it.

import type { Closers, Delimiter } from "../inline-scan";

export class RescanClosers implements Closers {
  constructor(readonly text: string) {}

  /** Where code spans sit, taken as a reader meets them from the start: [start, end) pairs. */
  private codeSpans(): [number, number][] {
    const spans: [number, number][] = [];
    for (let i = 0; i < this.text.length; i++) {
      if (this.text[i] === "\\") {
        i++;
      } else if (this.text[i] === "`") {
        let j = i;
        while (this.text[j] === "`") j++;
        const close = this.nextRun(j - i, j, this.text.length);
        if (close >= 0) {
          spans.push([i, close + (j - i)]);
          i = close + (j - i) - 1;
        } else {
          i = j - 1;
        }
      }
    }
    return spans;
  }

  partnerOf(open: number): number {
    const opener = this.text[open];
    const closer = opener === "[" ? "]" : ")";
    // Brackets shown as code do not count; parentheses of a target are raw text.
    const spans = opener === "[" ? this.codeSpans() : [];
    if (spans.some(([start, end]) => open >= start && open < end)) return -1;
    let depth = 0;
    for (let j = open + 1; j < this.text.length; j++) {
      const c = this.text[j];
      const span = spans.find(([start]) => start === j);
      if (span) j = span[1] - 1;
      else if (c === "\\") j++;
      else if (c === opener) depth++;
      else if (c === closer) {
        if (depth === 0) return j;
        depth--;
      }
    }
    return -1;
  }

  next(delimiter: Delimiter, from: number, to: number): number {
    for (let j = from; j + delimiter.length <= to; j++) {
      if (this.text[j] === "\\") j++;
      else if (this.text.startsWith(delimiter, j)) return j;
    }
    return -1;
  }

  nextRun(length: number, from: number, to: number): number {
    for (let j = from; j < to; j++) {
      if (this.text[j] !== "`" || this.text[j - 1] === "`") continue;
      let k = j;
      while (this.text[k] === "`") k++;
      if (k - j === length && k <= to) return j;
      j = k - 1;
    }
    return -1;
  }
}
