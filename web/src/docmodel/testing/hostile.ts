// Inputs made to hurt a Markdown reader: deep nesting and openers without closers. Each comes at
// a chosen size, so a benchmark can compare one size with twice it.

function repeatTo(size: number, piece: (k: number) => string): string {
  const parts: string[] = [];
  let length = 0;
  for (let k = 0; length < size; k++) {
    const part = piece(k);
    parts.push(part);
    length += part.length;
  }
  return parts.join("");
}

export const kHostileInputs: Record<string, (scale: number) => string> = {
  // Quote depth rises by one per line: each line opens one more level than the last.
  "nested quotes": (scale) =>
    repeatTo(scale * (1 << 20), (k) => ">".repeat((k % 2000) + 1) + " q\n"),
  // A list item indented two more spaces per line, to a depth far past any bound.
  "nested lists": (scale) => repeatTo(scale * (1 << 20), (k) => "  ".repeat(k % 1000) + "- item\n"),
  '"[" without "]"': (scale) => "[".repeat(scale * 100_000),
  '"*" runs': (scale) => "*".repeat(scale * 100_000),
  // Backtick runs of rising length, 1 to 40 and again, with a letter between runs.
  "backtick runs": (scale) =>
    Array.from({ length: scale * 50_000 }, (_, k) => "`".repeat((k % 40) + 1) + "a").join(""),
  "nested toggles": (scale) => "<details>\n".repeat(scale * 100_000),
  "link openers": (scale) => "[a](".repeat(scale * 100_000),
  "mention openers": (scale) => "[[note:".repeat(scale * 50_000),
};
