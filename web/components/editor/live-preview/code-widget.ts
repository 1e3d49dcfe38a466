// A fenced code block drawn as a highlighted pre block, and the zero-height stand-in for a raw
// HTML block. The code is highlighted with the language the language data gives for the info
// text; until that language has loaded (or when there is none) it is plain.

import { LanguageDescription } from "@codemirror/language";
import { EditorView, WidgetType } from "@codemirror/view";
import { highlightTree } from "@lezer/highlight";
import { codeTokenHighlighter } from "@/src/editor/live-preview/highlight";
import { loadLanguageData } from "../editor-extensions";
import { pressPlacesCursor, textOffsetAt } from "./widget-press";

let languages: readonly LanguageDescription[] | null = null;

/** Fills `pre` with the code as text nodes, highlighted spans where the language gives tokens. */
function drawCode(pre: HTMLElement, code: string, description: LanguageDescription | null) {
  const parser = description?.support?.language.parser;
  pre.replaceChildren();
  if (!parser) {
    pre.textContent = code;
    return;
  }
  let at = 0;
  const tree = parser.parse(code);
  highlightTree(tree, codeTokenHighlighter, (from, to, classes) => {
    if (from > at) pre.append(code.slice(at, from));
    const span = document.createElement("span");
    span.className = classes;
    span.textContent = code.slice(from, to);
    pre.append(span);
    at = to;
  });
  if (at < code.length) pre.append(code.slice(at));
}

export class CodeWidget extends WidgetType {
  constructor(
    readonly info: string,
    readonly code: string,
  ) {
    super();
  }
  override eq(other: CodeWidget) {
    return other.info === this.info && other.code === this.code;
  }
  override get estimatedHeight() {
    return (this.code.split("\n").length + 1) * 22;
  }
  toDOM(view: EditorView) {
    const wrap = document.createElement("div");
    wrap.className = "cm-lp-code";
    const pre = document.createElement("pre");
    wrap.append(pre);
    const info = this.info.trim();
    const find = () =>
      languages && info ? LanguageDescription.matchLanguageName(languages, info, true) : null;
    drawCode(pre, this.code, find());
    const description = find();
    const pending = languages === null || (description && !description.support);
    if (info && pending) {
      void loadLanguageData()
        .then((list) => {
          languages = list;
          const found = find();
          return found ? found.load().then(() => found) : null;
        })
        .then(
          (found) => found && wrap.isConnected && drawCode(pre, this.code, found),
          () => undefined,
        );
    }
    pressPlacesCursor(wrap, view, (event) => {
      const from = view.posAtDOM(wrap);
      const first = view.state.doc.lineAt(from).number;
      const offset = textOffsetAt(pre, event.clientX, event.clientY);
      if (offset === null || first + 1 > view.state.doc.lines)
        return view.state.doc.line(Math.min(first + 1, view.state.doc.lines)).from;
      const before = this.code.slice(0, offset).split("\n");
      const lineNo = Math.min(first + before.length, view.state.doc.lines);
      const line = view.state.doc.line(lineNo);
      const column = before[before.length - 1]!.length;
      const codeLine = this.code.split("\n")[before.length - 1] ?? "";
      // A block inside a quote or list carries a prefix the drawn code leaves out.
      const prefix = Math.max(0, line.length - codeLine.length);
      return Math.min(line.to, line.from + prefix + column);
    });
    return wrap;
  }
  override ignoreEvent() {
    return true;
  }
}

/** A raw HTML block: never inserted, only stepped over. */
export class HiddenHtmlWidget extends WidgetType {
  override eq() {
    return true;
  }
  override get estimatedHeight() {
    return 0;
  }
  toDOM(view: EditorView) {
    const dom = document.createElement("div");
    dom.className = "cm-lp-hidden-html";
    pressPlacesCursor(dom, view, () => view.posAtDOM(dom));
    return dom;
  }
  override ignoreEvent() {
    return true;
  }
}
