// A table cell's text as the table widget writes it back into the Markdown. The widget edits
// the cell's source text itself, so the only thing to escape is a "|" the user typed, which
// would otherwise end the cell; every backslash already in the text stays as it is. Writing a
// cell back any number of times gives the same text: "\*" stays "\*".

/** "|" not already escaped becomes "\|"; line breaks, which a cell cannot hold, become spaces. */
export function cellSourceForWrite(text: string): string {
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const c = text[i]!;
    if (c === "\\" && i + 1 < text.length) {
      out += c + text[i + 1];
      i++;
    } else if (c === "|") out += "\\|";
    else if (c === "\n" || c === "\r") out += " ";
    else out += c;
  }
  return out;
}
