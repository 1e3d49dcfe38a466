// Live preview's inline rendering over the visible ranges: markup hidden unless the cursor edits
// it, list marks and task boxes drawn, quotes and result cards classed, revealed code blocks
// given their code bar. Pure over an EditorState: the view's focus, mouse and width come in as
// a context, and the drawn pieces as widget factories, so tests need no layout.

import { ensureSyntaxTree, syntaxTree } from "@codemirror/language";
import type { EditorState, Range } from "@codemirror/state";
import { Decoration, type DecorationSet, type WidgetType } from "@codemirror/view";
import type { SyntaxNode, SyntaxNodeRef } from "@lezer/common";
import { anchorInside, cursorEdits, type EditContext } from "./edit-tests";
import { numberedMarkText } from "./ordinals";

export interface InlineContext extends EditContext {
  /** Narrower than the result-card width (or a phone). */
  narrow: boolean;
}

export interface InlineWidgets {
  rule(): WidgetType;
  bullet(): WidgetType;
  ordinal(text: string): WidgetType;
  task(checked: boolean): WidgetType;
  footnote(label: string): WidgetType;
  codeBar(info: string): WidgetType;
}

export const kInlineClasses = {
  headingMark: "cm-hmark",
  quoteLine: "cm-quote-line",
  listLine: "cm-list-line",
  codeEdit: "cm-code-edit",
  codeEditFirst: "cm-code-edit-first",
  codeEditLanguage: "cm-code-edit-lang",
  codeEditLast: "cm-code-edit-last",
  card: "cm-result-card",
  cardFirst: "cm-result-card-first",
  cardLast: "cm-result-card-last",
  strong: "cm-lp-strong",
  emphasis: "cm-lp-em",
} as const;

/** Below this window width results show as cards. */
export const kResultCardBelowPx = 900;
const kInlineBudgetMs = 5;

const kResultMarker =
  /^(\s*>\s*)(\[!orvane-(?:summary|key-points|action-items|meeting-notes)\]\s*)/;
const kCodeNodes = new Set(["InlineCode", "FencedCode", "CodeBlock", "CodeText"]);
const kHtmlNames = new Set(["HTMLBlock", "CommentBlock", "ProcessingInstructionBlock"]);
const kHide = Decoration.replace({});

function insideAny(state: EditorState, pos: number, names: Set<string>): boolean {
  for (
    let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, 1);
    node;
    node = node.parent
  ) {
    if (names.has(node.name)) return true;
  }
  return false;
}

export function buildInlineDecorations(
  state: EditorState,
  visible: readonly { from: number; to: number }[],
  context: InlineContext,
  widgets: InlineWidgets,
): DecorationSet {
  const end = visible.length ? visible[visible.length - 1]!.to : 0;
  const tree = ensureSyntaxTree(state, end, kInlineBudgetMs) ?? syntaxTree(state);
  const doc = state.doc;
  const out: Range<Decoration>[] = [];
  const lineClasses = new Map<number, Set<string>>();
  const lineClass = (pos: number, cls: string) => {
    const start = doc.lineAt(pos).from;
    const set = lineClasses.get(start) ?? new Set<string>();
    set.add(cls);
    lineClasses.set(start, set);
  };
  const edits = (from: number, to: number) => cursorEdits(state, context, from, to);
  const hide = (from: number, to: number) => {
    if (to > from) out.push(kHide.range(from, to));
  };
  /** Strong and emphasis spans the grammar recognised, so the CJK fallback leaves them be. */
  const emphasis: { from: number; to: number }[] = [];

  const enter = (ref: SyntaxNodeRef): boolean | void => {
    const name = ref.name;
    const node = ref.node;
    if (name === "Emphasis" || name === "StrongEmphasis") {
      emphasis.push({ from: ref.from, to: ref.to });
      if (!edits(ref.from, ref.to))
        for (const mark of node.getChildren("EmphasisMark")) hide(mark.from, mark.to);
    } else if (name === "InlineCode") {
      if (!edits(ref.from, ref.to))
        for (const mark of node.getChildren("CodeMark")) hide(mark.from, mark.to);
      return false;
    } else if (name.startsWith("ATXHeading")) {
      const mark = node.firstChild;
      if (mark && mark.name === "HeaderMark" && mark.from === ref.from) {
        const line = doc.lineAt(mark.from);
        let to = mark.to;
        while (
          to < line.to &&
          (doc.sliceString(to, to + 1) === " " || doc.sliceString(to, to + 1) === "\t")
        )
          to++;
        if (edits(ref.from, ref.to))
          out.push(
            Decoration.mark({ class: kInlineClasses.headingMark }).range(mark.from, mark.to),
          );
        else hide(mark.from, to);
      }
    } else if (name === "HorizontalRule") {
      if (!edits(ref.from, ref.to))
        out.push(Decoration.replace({ widget: widgets.rule() }).range(ref.from, ref.to));
    } else if (name === "Blockquote") {
      quote(node);
    } else if (name === "Link" || name === "Image") {
      // "[" (or "![") hidden, and everything from "]" on: the target, its title, the parentheses.
      const marks = node.getChildren("LinkMark");
      if (node.getChild("URL") && marks.length >= 2 && !edits(ref.from, ref.to)) {
        hide(marks[0]!.from, marks[0]!.to);
        hide(marks[1]!.from, ref.to);
      }
    } else if (name === "ListItem") {
      listItem(node);
    } else if (name === "FencedCode") {
      if (anchorInside(state, doc.lineAt(ref.from).from, doc.lineAt(ref.to).to)) revealedCode(node);
      return false;
    } else if (name === "CodeBlock" || kHtmlNames.has(name)) {
      return false;
    }
  };

  function quote(node: SyntaxNode) {
    const first = doc.lineAt(node.from);
    const last = doc.lineAt(node.to);
    for (let n = first.number; n <= last.number; n++) {
      const line = doc.line(n);
      lineClass(line.from, kInlineClasses.quoteLine);
    }
    const cursor = node.cursor();
    if (cursor.firstChild()) {
      do {
        if (cursor.name === "QuoteMark") {
          const line = doc.lineAt(cursor.from);
          if (!edits(line.from, line.to))
            hide(
              cursor.from,
              cursor.to + (doc.sliceString(cursor.to, cursor.to + 1) === " " ? 1 : 0),
            );
        } else if (cursor.name === "Paragraph") {
          const sub = cursor.node.cursor();
          if (sub.firstChild()) {
            do {
              if (sub.name === "QuoteMark") {
                const line = doc.lineAt(sub.from);
                if (!edits(line.from, line.to))
                  hide(sub.from, sub.to + (doc.sliceString(sub.to, sub.to + 1) === " " ? 1 : 0));
              }
            } while (sub.nextSibling());
          }
        }
      } while (cursor.nextSibling());
    }
    if (!context.narrow) return;
    const marker = kResultMarker.exec(first.text);
    if (!marker || !first.text.trimStart().startsWith(">")) return;
    for (let n = first.number; n <= last.number; n++)
      lineClass(doc.line(n).from, kInlineClasses.card);
    lineClass(first.from, kInlineClasses.cardFirst);
    lineClass(last.from, kInlineClasses.cardLast);
    if (!edits(first.from, first.to)) {
      const from = first.from + marker[1]!.length;
      out.push(kHide.range(from, from + marker[2]!.length));
    }
  }

  function listItem(node: SyntaxNode) {
    lineClass(node.from, kInlineClasses.listLine);
    const mark = node.getChild("ListMark");
    if (!mark || edits(mark.from, mark.to)) return;
    const text = state.sliceDoc(mark.from, mark.to);
    const list = node.parent;
    if (list?.name === "BulletList") {
      const task = node.getChild("Task");
      if (task) hide(mark.from, task.from);
      else out.push(Decoration.replace({ widget: widgets.bullet() }).range(mark.from, mark.to));
    } else if (list?.name === "OrderedList") {
      let depth = 0;
      for (let up: SyntaxNode | null = list; up; up = up.parent)
        if (up.name === "OrderedList") depth++;
      const drawn = numberedMarkText(text, depth);
      if (drawn !== null)
        out.push(Decoration.replace({ widget: widgets.ordinal(drawn) }).range(mark.from, mark.to));
    }
    const box = node.getChild("Task")?.getChild("TaskMarker");
    if (box && !edits(box.from, box.to)) {
      const checked = /x/i.test(state.sliceDoc(box.from + 1, box.to - 1));
      out.push(Decoration.replace({ widget: widgets.task(checked) }).range(box.from, box.to));
    }
  }

  function revealedCode(node: SyntaxNode) {
    const first = doc.lineAt(node.from);
    const last = doc.lineAt(node.to);
    const marks = node.getChildren("CodeMark");
    const info = node.getChild("CodeInfo");
    for (let n = first.number; n <= last.number; n++) {
      const line = doc.line(n);
      lineClass(line.from, kInlineClasses.codeEdit);
    }
    lineClass(first.from, kInlineClasses.codeEditFirst);
    lineClass(first.from, kInlineClasses.codeEditLanguage);
    lineClass(last.from, kInlineClasses.codeEditLast);
    const open = marks[0];
    if (open && open.from >= first.from && open.to <= first.to) hide(open.from, open.to);
    const close = marks.length > 1 ? marks[marks.length - 1]! : null;
    if (close && doc.lineAt(close.from).number > first.number) {
      out.push(
        Decoration.replace({
          widget: widgets.codeBar(info ? state.sliceDoc(info.from, info.to) : ""),
        }).range(close.from, close.to),
      );
    }
  }

  for (const range of visible) tree.iterate({ from: range.from, to: range.to, enter });

  // Line-by-line rules over the visible lines: lone bullets, footnote marks, the CJK fallback.
  for (const range of visible) {
    for (let pos = range.from; pos <= range.to;) {
      const line = doc.lineAt(pos);
      lineRules(line.from, line.text);
      pos = line.to + 1;
    }
  }

  function lineRules(from: number, text: string) {
    if (/^[-*+] $/.test(text) && !insideAny(state, from, kListNames) && !edits(from, from + 1)) {
      lineClass(from, kInlineClasses.listLine);
      out.push(Decoration.replace({ widget: widgets.bullet() }).range(from, from + 1));
    }
    if (text.includes("[^")) {
      for (const match of text.matchAll(/\[\^([^\]\s]+)\]/g)) {
        const at = from + match.index;
        if (match.index === 0 && text[match[0].length] === ":") continue;
        if (insideAny(state, at, kCodeNodes) || edits(at, at + match[0].length)) continue;
        out.push(
          Decoration.replace({ widget: widgets.footnote(match[1]!) }).range(
            at,
            at + match[0].length,
          ),
        );
      }
    }
    if (text.includes("*")) cjkFallback(from, text);
  }

  /** Emphasis next to CJK letters, which the grammar's flanking rules turn away. */
  function cjkFallback(from: number, text: string) {
    const free = (a: number, b: number) =>
      !emphasis.some((e) => e.from < b && a < e.to) &&
      !insideAny(state, a, kCodeNodes) &&
      !insideAny(state, b - 1, kCodeNodes);
    const bold: { from: number; to: number }[] = [];
    for (const match of text.matchAll(/\*\*([^*\n]+)\*\*/g)) {
      const a = from + match.index;
      const b = a + match[0].length;
      if (!free(a, b)) continue;
      bold.push({ from: a, to: b });
      style(a, b, 2, kInlineClasses.strong);
    }
    for (const match of text.matchAll(/\*([^*\n]+)\*/g)) {
      const a = from + match.index;
      const b = a + match[0].length;
      if (bold.some((m) => m.from < b && a < m.to) || !free(a, b)) continue;
      style(a, b, 1, kInlineClasses.emphasis);
    }
  }

  function style(a: number, b: number, markLength: number, cls: string) {
    out.push(Decoration.mark({ class: cls }).range(a + markLength, b - markLength));
    if (!edits(a, b)) {
      hide(a, a + markLength);
      hide(b - markLength, b);
    }
  }

  for (const [start, classes] of lineClasses)
    out.push(Decoration.line({ class: [...classes].join(" ") }).range(start));
  return Decoration.set(out, true);
}

const kListNames = new Set(["ListItem"]);
