// The headings of a note for the outline: ATX headings outside fenced code, without their
// closing "#" marks and without emphasis and code marks.

export interface OutlineHeading {
  level: number;
  text: string;
  /** 1-based line number. */
  line: number;
}

const kHeading = /^ {0,3}(#{1,6})[ \t]+(.*)$/;
const kFence = /^ {0,3}(`{3,}|~{3,})/;

export function outlineOf(markdown: string): OutlineHeading[] {
  const headings: OutlineHeading[] = [];
  let fence: { char: string; length: number } | null = null;
  markdown.split(/\r\n|\r|\n/).forEach((text, index) => {
    const opener = kFence.exec(text)?.[1];
    if (fence) {
      if (
        opener &&
        opener[0] === fence.char &&
        opener.length >= fence.length &&
        text.trim() === opener
      )
        fence = null;
      return;
    }
    if (opener) {
      fence = { char: opener[0]!, length: opener.length };
      return;
    }
    const match = kHeading.exec(text);
    if (!match) return;
    const title = match[2]!
      .replace(/[ \t]+#+[ \t]*$|^#+[ \t]*$/, "")
      .replace(/[ \t]+$/, "")
      .replace(/[*_`~]/g, "");
    if (title !== "") headings.push({ level: match[1]!.length, text: title, line: index + 1 });
  });
  return headings;
}
