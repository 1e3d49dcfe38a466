import { EditorSelection, type EditorState } from "@codemirror/state";
import { WidgetType, type DecorationSet } from "@codemirror/view";
import { describe, expect, it } from "vitest";
import { stateOf } from "../testing/notation";
import { blockPreviewField, buildBlockPreview, type BlockWidgets } from "./block-decorations";
import {
  buildInlineDecorations,
  type InlineContext,
  type InlineWidgets,
} from "./inline-decorations";
import { markerRanges } from "./markers";
import { toggleTask, setCodeLanguage, verticalLanding } from "./preview-edits";

/** A widget that only says what it stands for. */
class Stub extends WidgetType {
  constructor(readonly what: string) {
    super();
  }
  override eq(other: Stub) {
    return other.what === this.what;
  }
  toDOM(): HTMLElement {
    throw new Error("no DOM in these tests");
  }
}

const blockWidgets: BlockWidgets = {
  code: (info, code) => new Stub(`code(${info}):${code}`),
  diagram: (code) => new Stub(`diagram:${code}`),
  html: () => new Stub("html"),
  table: (source) => new Stub(`table:${source.split("\n").length}`),
};
const inlineWidgets: InlineWidgets = {
  rule: () => new Stub("rule"),
  bullet: () => new Stub("•"),
  ordinal: (text) => new Stub(text),
  task: (checked) => new Stub(checked ? "☑" : "☐"),
  footnote: (label) => new Stub(`sup:${label}`),
  codeBar: (info) => new Stub(`bar:${info}`),
};

/** Every decoration as text: "hide 'xy'", "widget 'text' = what", "line 3 .class", "mark 'text' .class". */
function describeSet(state: EditorState, set: DecorationSet): string[] {
  const out: string[] = [];
  set.between(0, state.doc.length, (from, to, deco) => {
    // CodeMirror keeps the options a decoration was made with on the decoration.
    const made = deco.spec as { widget?: Stub; class?: string; attributes?: unknown };
    const text = JSON.stringify(state.sliceDoc(from, to));
    if (from === to && made.class && !made.widget)
      out.push(`line ${state.doc.lineAt(from).number} .${made.class}`);
    else if (made.widget) out.push(`widget ${text} = ${made.widget.what}`);
    else if (made.class) out.push(`mark ${text} .${made.class}`);
    else out.push(`hide ${text}`);
  });
  return out;
}

const focused: InlineContext = { focused: true, mouseDown: false, narrow: false };
const inline = (notated: string, context: InlineContext = focused) => {
  const state = stateOf(notated);
  return describeSet(
    state,
    buildInlineDecorations(state, [{ from: 0, to: state.doc.length }], context, inlineWidgets),
  );
};
const blocks = (notated: string) => {
  const state = stateOf(notated);
  return describeSet(state, buildBlockPreview(state, blockWidgets).decorations);
};

describe("inline rendering", () => {
  it("hides bold marks unless the cursor is inside, with the focus, and the mouse up", () => {
    expect(inline("^x **bold** y")).toEqual(['hide "**"', 'hide "**"']);
    expect(inline("x **bo^ld** y")).toEqual([]);
    expect(inline("x **bold**^ y")).toEqual([]);
    expect(inline("x **bo^ld** y", { ...focused, focused: false })).toEqual([
      'hide "**"',
      'hide "**"',
    ]);
    expect(inline("x **bo^ld** y", { ...focused, mouseDown: true })).toEqual([
      'hide "**"',
      'hide "**"',
    ]);
    expect(inline("x «**bold**» y")).toEqual(['hide "**"', 'hide "**"']);
  });

  it("hides heading marks, or marks them while edited; hides link targets; keeps inline HTML as text", () => {
    expect(inline("^\n## Title")).toEqual(['hide "## "']);
    expect(inline("## Ti^tle")).toEqual(['mark "##" .cm-hmark']);
    expect(inline('^\nsee [site](https://x.test "t") <b onclick=x>y</b>')).toEqual([
      'hide "["',
      'hide "](https://x.test \\"t\\")"',
    ]);
    expect(inline("^\n![alt](http://127.0.0.1/i.png)")).toEqual([
      'hide "!["',
      'hide "](http://127.0.0.1/i.png)"',
    ]);
  });

  it("draws list marks by kind and depth, task boxes, a lone bullet line and rules", () => {
    const drawn = inline(
      "^\n- a\n- [ ] open\n- [x] done\n1. one\n   1. two\n      1. three\n         1. four\n\npara\n- \n\n---",
    );
    expect(drawn).toEqual([
      "line 2 .cm-list-line",
      'widget "-" = •',
      "line 3 .cm-list-line",
      'hide "- "',
      'widget "[ ]" = ☐',
      "line 4 .cm-list-line",
      'hide "- "',
      'widget "[x]" = ☑',
      "line 5 .cm-list-line",
      "line 6 .cm-list-line",
      'widget "1." = a.',
      "line 7 .cm-list-line",
      'widget "1." = i.',
      "line 8 .cm-list-line",
      "line 11 .cm-list-line",
      'widget "-" = •',
      'widget "---" = rule',
    ]);
    expect(inline("- [^ ] open")).toEqual(["line 1 .cm-list-line", 'hide "- "']);
  });

  it("writes x into an open task box and a space into a ticked one", () => {
    const state = stateOf("- [ ] a\n- [X] b");
    expect(state.update(toggleTask(state, 2)!).state.doc.toString()).toBe("- [x] a\n- [X] b");
    expect(state.update(toggleTask(state, 10)!).state.doc.toString()).toBe("- [ ] a\n- [ ] b");
    expect(toggleTask(state, 0)).toBeNull();
  });

  it("quotes: every line classed, marks hidden off the cursor's line; result cards only when narrow", () => {
    expect(inline("^\n> one\n> two")).toEqual([
      "line 2 .cm-quote-line",
      'hide "> "',
      "line 3 .cm-quote-line",
      'hide "> "',
    ]);
    expect(inline("> o^ne\n> two")).toEqual([
      "line 1 .cm-quote-line",
      "line 2 .cm-quote-line",
      'hide "> "',
    ]);
    const card = "^\n> [!orvane-summary]  \n> text";
    expect(inline(card)).toEqual([
      "line 2 .cm-quote-line",
      'hide "> "',
      "line 3 .cm-quote-line",
      'hide "> "',
    ]);
    expect(inline(card, { ...focused, narrow: true })).toEqual([
      "line 2 .cm-quote-line cm-result-card cm-result-card-first",
      'hide "> "',
      'hide "[!orvane-summary]  "',
      "line 3 .cm-quote-line cm-result-card cm-result-card-last",
      'hide "> "',
    ]);
  });

  it("footnote marks as superscript, but not the label that starts a definition", () => {
    // "^" is the notation's cursor, so the text goes in by a change.
    const parsed = stateOf("^").update({
      changes: { from: 0, insert: "Text[^1] and `[^2]`\n\n[^1]: note" },
    }).state;
    expect(
      describeSet(
        parsed,
        buildInlineDecorations(
          parsed,
          [{ from: 0, to: parsed.doc.length }],
          focused,
          inlineWidgets,
        ),
      ),
    ).toEqual(['widget "[^1]" = sup:1', 'hide "`"', 'hide "`"']);
  });

  it("draws bold and italic next to CJK letters, which the grammar rejects", () => {
    expect(inline("^中文**「粗体」**文字")).toEqual([
      'hide "**"',
      'mark "「粗体」" .cm-lp-strong',
      'hide "**"',
    ]);
    expect(inline("中文**「粗^体」**文字")).toEqual(['mark "「粗体」" .cm-lp-strong']);
    expect(inline("^中文*「斜体」*字 `**不是**` **yes**")).toEqual([
      'hide "*"',
      'mark "「斜体」" .cm-lp-em',
      'hide "*"',
      'hide "`"',
      'hide "`"',
      'hide "**"',
      'hide "**"',
    ]);
  });

  it("shows a code block with an anchor inside as text, its closing fence as the code bar", () => {
    expect(inline("```Mermaid\ngraph^ TD\n```")).toEqual([
      "line 1 .cm-code-edit cm-code-edit-first cm-code-edit-lang",
      'hide "```"',
      "line 2 .cm-code-edit",
      "line 3 .cm-code-edit cm-code-edit-last",
      'widget "```" = bar:Mermaid',
    ]);
  });
});

describe("block rendering", () => {
  it("replaces code and diagrams unless an anchor is inside, with small gaps around", () => {
    const note = "intro\n\n```Mermaid\ngraph TD\n```\n\n```ts\nlet a = 1;\n```";
    expect(blocks(`^${note}`)).toEqual([
      "line 2 .cm-lp-gap-sm",
      'widget "```Mermaid\\ngraph TD\\n```" = diagram:graph TD',
      "line 6 .cm-lp-gap-sm",
      'widget "```ts\\nlet a = 1;\\n```" = code(ts):let a = 1;',
    ]);
    expect(blocks(note.replace("graph", "gr^aph"))).toEqual([
      "line 2 .cm-lp-gap-sm",
      "line 6 .cm-lp-gap-sm",
      'widget "```ts\\nlet a = 1;\\n```" = code(ts):let a = 1;',
    ]);
  });

  it("always replaces a table, even with the cursor in it; hides raw HTML blocks; classes headings", () => {
    expect(blocks("| a | b |\n|---|---|\n| 1^ | 2 |\n\n# Head")).toEqual([
      'widget "| a | b |\\n|---|---|\\n| 1 | 2 |" = table:3',
      "line 4 .cm-lp-gap-sm",
      "line 5 .cm-hline cm-hline-1",
    ]);
    expect(blocks("^x\n\n<script>alert(1)</script>\n\n<img src=x onerror=alert(1)>\n")).toEqual([
      "line 2 .cm-lp-gap",
      'widget "<script>alert(1)</script>" = html',
      "line 4 .cm-lp-gap",
      'widget "<img src=x onerror=alert(1)>" = html',
      "line 6 .cm-lp-gap",
    ]);
  });

  it("walks into quotes and lists, but not into other blocks", () => {
    expect(blocks("> ```js\n> x\n> ```\n\n- item\n\n  | a |\n  |---|^")).toEqual([
      'widget "> ```js\\n> x\\n> ```" = code(js):x',
      "line 4 .cm-lp-gap-sm",
      "line 6 .cm-lp-gap-sm",
      'widget "  | a |\\n  |---|" = table:2',
    ]);
  });

  it("keeps the field's value when only the selection moves outside every block", () => {
    const field = blockPreviewField(blockWidgets);
    const state = stateOf("^a\n\n```js\nx\n```\nb", [field]);
    const moved = state.update({ selection: EditorSelection.cursor(1) }).state;
    expect(moved.field(field)).toBe(state.field(field));
    const inside = moved.update({ selection: EditorSelection.cursor(10) }).state;
    expect(inside.field(field).rendered).toEqual([]);
  });
});

describe("the block field over edits", () => {
  it("answers what a fresh build answers after every edit, moved or walked again", () => {
    const field = blockPreviewField(blockWidgets);
    const note =
      "# Head\n\nSome words here\n\n```js\nx\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n> quote\n\nend of it\n";
    let state = stateOf(`^${note}`, [field]);
    // A fixed sequence of typed pieces at pseudo-random places, plain and block-making alike.
    const pieces = [
      "a",
      "word ",
      "e",
      "more ",
      "|",
      "`",
      "```",
      "\n",
      "<div>",
      " ",
      "# ",
      "x",
      "|---|",
    ];
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
    for (let step = 0; step < 300; step++) {
      const at = next() % (state.doc.length + 1);
      const removing = next() % 4 === 0 && at < state.doc.length;
      const change = removing
        ? { from: at, to: Math.min(state.doc.length, at + 1 + (next() % 3)) }
        : { from: at, insert: pieces[next() % pieces.length]! };
      state = state.update({
        changes: change,
        selection: { anchor: Math.min(at, state.doc.length) },
      }).state;
      const fresh = buildBlockPreview(state, blockWidgets).decorations;
      expect(describeSet(state, state.field(field).decorations), `step ${step}`).toEqual(
        describeSet(state, fresh),
      );
    }
  });
});

describe("vertical movement and the code bar", () => {
  const note = "above\n```js\nx\ny\n```\nbelow";
  const state = stateOf(note);
  const rendered = buildBlockPreview(state, blockWidgets).rendered;

  it("lands on the first inner line going down and the last going up", () => {
    expect(verticalLanding(state, 2, note.indexOf("below"), true, rendered, [])).toBe(
      note.indexOf("x"),
    );
    expect(verticalLanding(state, 2, note.indexOf("```"), true, rendered, [])).toBe(
      note.indexOf("x"),
    );
    expect(verticalLanding(state, note.indexOf("below"), 1, false, rendered, [])).toBe(
      note.indexOf("y"),
    );
    expect(verticalLanding(state, 0, 1, true, rendered, [])).toBeNull();
  });

  it("steps over the fence lines of a revealed block", () => {
    const revealed = [{ first: 2, last: 5, closed: true }];
    expect(verticalLanding(state, 2, note.indexOf("```"), true, [], revealed)).toBe(
      note.indexOf("x"),
    );
    expect(
      verticalLanding(state, note.indexOf("y"), note.lastIndexOf("```"), true, [], revealed),
    ).toBe(note.indexOf("below"));
    expect(
      verticalLanding(state, note.indexOf("x"), note.indexOf("y"), true, [], revealed),
    ).toBeNull();
  });

  it("writes a chosen language after the fence", () => {
    expect(
      state.update(setCodeLanguage(state, note.indexOf("x"), "python")!).state.doc.toString(),
    ).toBe(note.replace("```js", "```python"));
    expect(setCodeLanguage(state, note.indexOf("x"), "js")).toBeNull();
  });
});

describe("private-use markers", () => {
  it("finds runs on one line and lone characters", () => {
    const text = "a\uE200id\uE201b \uE202 \uE200open\nx\uE201";
    expect(markerRanges(text).map((r) => text.slice(r.from, r.to))).toEqual([
      "\uE200id\uE201",
      "\uE202",
      "\uE200",
      "\uE201",
    ]);
    expect(markerRanges("plain")).toEqual([]);
  });
});

describe("the code bar's languages", () => {
  it("lists the twenty languages in order and adds an unknown info as a selected option", async () => {
    const { codeBarOptions, kCodeLanguages, isDiagramInfo } = await import("./code-languages");
    expect(kCodeLanguages.map((l) => l.label)).toEqual([
      "Plain Text",
      "Mermaid",
      "TypeScript",
      "JavaScript",
      "TSX",
      "JSX",
      "JSON",
      "Python",
      "Rust",
      "Go",
      "Java",
      "C",
      "C++",
      "CSS",
      "HTML",
      "Markdown",
      "Shell",
      "SQL",
      "YAML",
      "TOML",
    ]);
    expect(codeBarOptions(" TS ").selected).toBe("ts");
    expect(codeBarOptions("").selected).toBe("");
    const unknown = codeBarOptions("haskell");
    expect(unknown.options).toHaveLength(21);
    expect(unknown.options.at(-1)).toEqual({ value: "haskell", label: "haskell" });
    expect(unknown.selected).toBe("haskell");
    expect([" Mermaid ", "MERMAID", "mermaid js"].map(isDiagramInfo)).toEqual([true, true, false]);
  });
});
