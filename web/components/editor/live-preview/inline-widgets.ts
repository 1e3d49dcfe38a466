// The small drawn pieces of inline rendering. Each compares by what it shows, so an unchanged
// line keeps its DOM. Text from the note goes in as text nodes only.

import { EditorView, WidgetType } from "@codemirror/view";
import { codeBarOptions, kCodeBarTexts, kCopiedMs } from "@/src/editor/live-preview/code-languages";
import type { InlineWidgets } from "@/src/editor/live-preview/inline-decorations";
import { codeOfBlock, setCodeLanguage, toggleTask } from "@/src/editor/live-preview/preview-edits";

function element<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  className: string,
  text?: string,
): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

class TextWidget extends WidgetType {
  constructor(
    readonly tag: "span" | "sup",
    readonly className: string,
    readonly text: string,
  ) {
    super();
  }
  override eq(other: TextWidget) {
    return other.tag === this.tag && other.className === this.className && other.text === this.text;
  }
  toDOM() {
    return element(this.tag, this.className, this.text);
  }
}

class RuleWidget extends WidgetType {
  override eq() {
    return true;
  }
  toDOM() {
    return element("span", "cm-lp-rule");
  }
}

/** "☐" or "☑"; pressing it writes "x" or a space into the box. */
class TaskWidget extends WidgetType {
  constructor(readonly checked: boolean) {
    super();
  }
  override eq(other: TaskWidget) {
    return other.checked === this.checked;
  }
  toDOM(view: EditorView) {
    const box = element(
      "span",
      `cm-lp-task${this.checked ? " cm-lp-task-done" : ""}`,
      this.checked ? "☑" : "☐",
    );
    box.setAttribute("role", "checkbox");
    box.setAttribute("aria-checked", String(this.checked));
    box.addEventListener("mousedown", (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      if (view.state.readOnly) return;
      const change = toggleTask(view.state, view.posAtDOM(box));
      if (change) view.dispatch(change);
    });
    return box;
  }
  override ignoreEvent() {
    return true;
  }
}

/** The language select and the copy button under a code block shown as text. */
class CodeBarWidget extends WidgetType {
  constructor(readonly info: string) {
    super();
  }
  override eq(other: CodeBarWidget) {
    return other.info === this.info;
  }
  toDOM(view: EditorView) {
    const bar = element("span", "cm-code-bar");
    bar.contentEditable = "false";
    const select = element("select", "cm-code-bar-lang");
    select.setAttribute("aria-label", kCodeBarTexts.language);
    const { options, selected } = codeBarOptions(this.info);
    for (const option of options) {
      const node = document.createElement("option");
      node.value = option.value;
      node.textContent = option.label;
      node.selected = option.value === selected;
      select.append(node);
    }
    select.addEventListener("change", () => {
      const change = setCodeLanguage(view.state, view.posAtDOM(bar), select.value);
      if (change && !view.state.readOnly) view.dispatch(change);
      view.focus();
    });
    const copy = element("button", "cm-code-bar-copy", kCodeBarTexts.copy);
    copy.type = "button";
    copy.addEventListener("mousedown", (event) => event.preventDefault());
    copy.addEventListener("click", () => {
      const code = codeOfBlock(view.state, view.posAtDOM(bar));
      // A refused clipboard is not worth a message: the code is still there to select.
      void navigator.clipboard?.writeText(code).then(
        () => {
          copy.textContent = kCodeBarTexts.copied;
          setTimeout(() => (copy.textContent = kCodeBarTexts.copy), kCopiedMs);
        },
        () => undefined,
      );
    });
    bar.append(select, copy);
    return bar;
  }
  override ignoreEvent() {
    return true;
  }
}

export const inlineWidgets: InlineWidgets = {
  rule: () => new RuleWidget(),
  bullet: () => new TextWidget("span", "cm-lp-bullet", "•"),
  ordinal: (text) => new TextWidget("span", "cm-lp-ordinal", text),
  task: (checked) => new TaskWidget(checked),
  footnote: (label) => new TextWidget("sup", "cm-lp-footnote", label),
  codeBar: (info) => new CodeBarWidget(info),
};
