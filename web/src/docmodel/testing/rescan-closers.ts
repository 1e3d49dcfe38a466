// A plainly quadratic closer search for the inline reader: every question scans forward from
// where it is asked. Slow on purpose; the property tests hold the fast tables to it.

import { pairBrackets, type Closers, type Delimiter } from "../inline-scan";

export class RescanClosers implements Closers {
  constructor(readonly text: string) {}

  private brackets: Map<number, number> | null = null;

  /** A parenthesis partner by scanning forward from it. */
  private parenPartner(open: number): number {
    let depth = 0;
    for (let j = open + 1; j < this.text.length; j++) {
      const c = this.text[j];
      if (c === "\\") j++;
      else if (c === "(") depth++;
      else if (c === ")") {
        if (depth === 0) return j;
        depth--;
      }
    }
    return -1;
  }

  partnerOf(open: number): number {
    if (this.text[open] === "(") return this.parenPartner(open);
    // Bracket pairs depend on the code spans and link targets met from the text's start, so
    // they come from the same pass as the fast tables', asking this class's own scans.
    if (!this.brackets) {
      this.brackets = new Map();
      pairBrackets(this.text, this.brackets, this);
    }
    return this.brackets.get(open) ?? -1;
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
