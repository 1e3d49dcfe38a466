// A CSV text checked for its quoting: a quote inside an unquoted field, text after a closing
// quote other than a separator or a line end, or a quote left open at the end.

/** The offset of the first quoting error, or null. */
export function csvQuoteError(text: string): number | null {
  let i = 0;
  while (i <= text.length) {
    // At the start of a field.
    if (text[i] === '"') {
      const open = i++;
      for (;;) {
        // The quote opened at `open` runs out at the end of the text.
        if (i >= text.length) return open >= 0 ? text.length : null;
        if (text[i] === '"') {
          if (text[i + 1] === '"') i += 2;
          else break;
        } else i++;
      }
      i++;
      const after = text[i];
      if (after !== undefined && after !== "," && after !== "\n" && after !== "\r") return i;
    } else {
      while (i < text.length && text[i] !== "," && text[i] !== "\n" && text[i] !== "\r") {
        if (text[i] === '"') return i;
        i++;
      }
    }
    if (i >= text.length) return null;
    i += text[i] === "\r" && text[i + 1] === "\n" ? 2 : 1;
  }
  return null;
}
