// How a numbered list mark is drawn at each nesting depth: as typed at depths 1, 4, 7 …, as
// letters at 2, 5, 8 … and as Roman numerals at 3, 6, 9 …

/** 1 a, 26 z, 27 aa, 28 ab … (bijective base 26). */
export function letterOrdinal(n: number): string {
  let out = "";
  for (let rest = Math.max(1, Math.trunc(n)); rest > 0; rest = Math.floor((rest - 1) / 26)) {
    out = String.fromCharCode(97 + ((rest - 1) % 26)) + out;
  }
  return out;
}

const kRoman: readonly [number, string][] = [
  [1000, "m"],
  [900, "cm"],
  [500, "d"],
  [400, "cd"],
  [100, "c"],
  [90, "xc"],
  [50, "l"],
  [40, "xl"],
  [10, "x"],
  [9, "ix"],
  [5, "v"],
  [4, "iv"],
  [1, "i"],
];

/** Lower-case Roman numerals, greedy over the table; 0 and below draw as typed. */
export function romanOrdinal(n: number): string {
  let out = "";
  let rest = Math.trunc(n);
  for (const [value, text] of kRoman) {
    for (; rest >= value; rest -= value) out += text;
  }
  return out;
}

/**
 * The drawn form of a numbered mark ("3." or "3)") at nesting depth `depth` (1 for a list not
 * inside another numbered list), or null when it stays as typed.
 */
export function numberedMarkText(mark: string, depth: number): string | null {
  const match = /^(\d+)([.)])$/.exec(mark);
  if (!match) return null;
  const value = Number.parseInt(match[1]!, 10);
  const level = (depth - 1) % 3;
  if (level === 1 && value >= 1) return letterOrdinal(value) + match[2];
  if (level === 2 && value >= 1) return romanOrdinal(value) + match[2];
  return null;
}
