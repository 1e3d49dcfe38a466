// The Markdown grammar of notes: CommonMark with tables, task lists and autolinks. Strikethrough
// and setext headings are left out on purpose: "~~" toggles by its text alone, and a line of "-"
// under text stays a divider rather than turning the text above into a heading. The inline pass
// is bounded (bounded-inline.ts), and so is the test for a table (bounded-table.ts), so no
// paragraph or line can hold the editor up.

import { commonmarkLanguage, markdown } from "@codemirror/lang-markdown";
import type { Language, LanguageDescription } from "@codemirror/language";
import { Autolink, TaskList, type MarkdownParser } from "@lezer/markdown";
import { boundInlineParsing } from "./bounded-inline";
import { BoundedTable } from "./bounded-table";

export type CodeLanguages =
  readonly LanguageDescription[] | ((info: string) => Language | LanguageDescription | null);

export function noteMarkdown(codeLanguages: CodeLanguages = []) {
  const support = markdown({
    base: commonmarkLanguage,
    extensions: [BoundedTable, TaskList, Autolink, { remove: ["SetextHeading"] }],
    codeLanguages: typeof codeLanguages === "function" ? codeLanguages : [...codeLanguages],
    // Enter, Backspace and the list keys are ours (keymap.ts).
    addKeymap: false,
  });
  // The language's own parser (`markdown` makes a Markdown parser from its base), the one every
  // parse of the editor runs.
  boundInlineParsing(support.language.parser as MarkdownParser);
  return support;
}
