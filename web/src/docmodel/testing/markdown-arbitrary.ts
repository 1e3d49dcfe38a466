// Random Markdown-like text for property tests: lines built from fragments that exercise every
// reader rule and inline rule, with their near misses.

import fc from "fast-check";

const kLineStarts = [
  "",
  "",
  "",
  "# ",
  "###### ",
  "#",
  "> ",
  ">> ",
  "> [!NOTE] ",
  "> [!tip]",
  "- ",
  "* ",
  "+ ",
  "1. ",
  "9) ",
  "- [x] ",
  "- [ ] ",
  "  ",
  "    ",
  "\t",
  "  - ",
  "    1. ",
  "```",
  "~~~",
  "````",
  "$$",
  "---",
  "***",
  "| ",
  "|---|",
  "<details>",
  "</details>",
  "<details><summary>",
  "<!-- toc -->",
  "<!-- breadcrumb -->",
  "<!-- cols:2 -->",
  "<!-- db:d1 -->",
  "<!-- keep:k1 -->",
  "![a](attachment://x) <!-- keep:m1 -->",
  "[f](attachment://y) <!-- keep:m2 kind:video -->",
  "[s](https://e.x) <!-- keep:m3 -->",
  "<!--",
  "\\",
];

const kFragments = [
  "a",
  "b",
  "word",
  " ",
  "  ",
  "\t",
  "中",
  "文",
  "*",
  "**",
  "_",
  "__",
  "~",
  "~~",
  "`",
  "``",
  "```",
  "[",
  "]",
  "(",
  ")",
  "[[",
  "]]",
  "[[note:n1|L]]",
  "[[date:2024-01-01]]",
  "[[object:o\\|x]]",
  "@2024-02-03",
  "@",
  "<u>",
  "</u>",
  "<",
  ">",
  "\\",
  "\\*",
  "\\ ",
  "|",
  "\\|",
  ":",
  "#",
  "!",
  "![",
  "](",
  "<!-- keep:k2 -->",
  "$$",
  "-",
  "1.",
  "</summary>",
  "<summary>",
  "[t](u)",
  "[t](<a b>)",
  "\u00a0",
];

export const markdownLine = fc
  .tuple(
    fc.constantFrom(...kLineStarts),
    fc.array(fc.constantFrom(...kFragments), { maxLength: 8 }),
  )
  .map(([start, parts]) => start + parts.join(""));

export const markdownText = fc
  .array(markdownLine, { maxLength: 14 })
  .map((lines) => lines.join("\n"));

export const inlineText = fc
  .array(fc.constantFrom(...kFragments), { maxLength: 24 })
  .map((parts) => parts.join(""));
