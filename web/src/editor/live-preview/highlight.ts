// Highlighting in the two modes. Live preview sizes headings; Markdown source colours them and
// keeps every line the same size. Code tokens carry our own class names (the stock
// classHighlighter names them differently), styled by the theme.

import { HighlightStyle } from "@codemirror/language";
import { tagHighlighter, tags } from "@lezer/highlight";

const kLink = "var(--link-color, #2a62c9)";
const kMuted = "var(--muted-ink, #6b7280)";
const kFaint = "var(--faint-ink, #a0a6b0)";
const kSoft = "var(--soft-ink, #5b6270)";
const kAccent = "var(--accent, #7c3aed)";

const shared = [
  { tag: tags.strong, fontWeight: "700" },
  { tag: tags.emphasis, fontStyle: "italic" },
  { tag: tags.strikethrough, textDecoration: "line-through", color: kMuted },
  { tag: [tags.link, tags.url], color: kLink },
  {
    tag: tags.monospace,
    fontFamily: "var(--editor-mono-font, ui-monospace, monospace)",
    fontSize: "0.92em",
  },
  { tag: tags.quote, color: kMuted, fontStyle: "italic" },
  {
    tag: [tags.processingInstruction, tags.meta, tags.contentSeparator, tags.labelName],
    color: kFaint,
  },
];

export const livePreviewHighlight = HighlightStyle.define([
  { tag: tags.heading1, fontSize: "2em", fontWeight: "700" },
  { tag: tags.heading2, fontSize: "1.6em", fontWeight: "700" },
  { tag: tags.heading3, fontSize: "1.35em", fontWeight: "650" },
  { tag: tags.heading4, fontSize: "1.18em", fontWeight: "650" },
  { tag: tags.heading5, fontSize: "1.06em", fontWeight: "600" },
  { tag: tags.heading6, fontSize: "1em", fontWeight: "600", color: kSoft },
  ...shared,
]);

export const sourceHighlight = HighlightStyle.define([
  { tag: tags.heading, color: kAccent, fontWeight: "650" },
  ...shared,
]);

/** Classes for code tokens, in code blocks of both modes and in the code widget. */
export const codeTokenHighlighter = tagHighlighter([
  {
    tag: [
      tags.keyword,
      tags.controlKeyword,
      tags.definitionKeyword,
      tags.moduleKeyword,
      tags.operatorKeyword,
      tags.modifier,
      tags.self,
      tags.bool,
      tags.null,
      tags.atom,
    ],
    class: "tok-kw",
  },
  {
    tag: [tags.string, tags.special(tags.string), tags.regexp, tags.character, tags.escape],
    class: "tok-str",
  },
  { tag: [tags.number, tags.integer, tags.float], class: "tok-num" },
  { tag: [tags.comment, tags.lineComment, tags.blockComment, tags.docComment], class: "tok-cmt" },
  {
    tag: [tags.typeName, tags.className, tags.namespace, tags.standard(tags.typeName)],
    class: "tok-type",
  },
  {
    tag: [tags.function(tags.variableName), tags.function(tags.propertyName), tags.macroName],
    class: "tok-fn",
  },
  { tag: [tags.propertyName, tags.attributeName, tags.tagName], class: "tok-prop" },
  {
    tag: [
      tags.operator,
      tags.compareOperator,
      tags.arithmeticOperator,
      tags.logicOperator,
      tags.punctuation,
    ],
    class: "tok-op",
  },
  { tag: [tags.link, tags.url], class: "tok-link" },
]);
