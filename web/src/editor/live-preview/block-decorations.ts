// Live preview's block rendering: fenced code, diagrams, raw HTML and tables replaced by
// rendered blocks, the gap classes around them and around quotes, and the heading line classes.
// CodeMirror takes decorations that replace whole lines only from state, so this is a StateField.
//
// The walk descends only into the document, quotes, lists and list items, and its result (the
// candidates) is kept until the text or the syntax tree changes; a selection change only decides
// again which code blocks hold an anchor. When the parse budget runs out, the field is rebuilt as
// the background parse hands the editor a longer tree.

import { syntaxTree } from "@codemirror/language";
import { StateField, type EditorState, type Range, type Text } from "@codemirror/state";
import { Decoration, EditorView, WidgetType, type DecorationSet } from "@codemirror/view";
import type { SyntaxNode, Tree } from "@lezer/common";
import { treeOf } from "../syntax";
import { isDiagramInfo } from "./code-languages";
import { anchorInside } from "./edit-tests";

export type BlockKind = "code" | "diagram" | "html" | "table";

export interface BlockCandidate {
  kind: BlockKind;
  /** Start of the block's first line and end of its last line. */
  from: number;
  to: number;
  /** The fence's info text (code and diagrams). */
  info: string;
  /** The code between the fences, or the table's source. */
  text: string;
  /** First and last line numbers of the code between the fences (equal to the fences' when none). */
  innerFirst: number;
  innerLast: number;
  /** Whether a closing fence ends the block (code and diagrams). */
  closed: boolean;
}

export interface BlockWidgets {
  code(info: string, code: string): WidgetType;
  diagram(code: string): WidgetType;
  html(): WidgetType;
  table(source: string): WidgetType;
}

export const kBlockClasses = {
  smallGap: "cm-lp-gap-sm",
  gap: "cm-lp-gap",
  heading: "cm-hline",
} as const;

interface Scan {
  /** The editor's tree when scanned: a new one means the background parse moved on. */
  tree: Tree;
  doc: Text;
  blocks: BlockCandidate[];
  lines: Range<Decoration>[];
}

export interface BlockPreview {
  scan: Scan;
  /** The blocks drawn as widgets now (code and HTML without an anchor inside, every table). */
  rendered: BlockCandidate[];
  decorations: DecorationSet;
}

const kDescend = new Set(["Document", "Blockquote", "BulletList", "OrderedList", "ListItem"]);
const kHtmlBlocks = new Set(["HTMLBlock", "CommentBlock", "ProcessingInstructionBlock"]);

const isBlank = (doc: Text, line: number) => line >= 1 && line <= doc.lines && doc.line(line).text.trim() === "";

/** Code lines without the quote marks and list indentation the block sits in. */
function innerCode(node: SyntaxNode, code: string, fenceColumn: number): string {
  let quoted = false;
  for (let up = node.parent; up; up = up.parent) if (up.name === "Blockquote") quoted = true;
  if (!quoted && fenceColumn === 0) return code;
  return code
    .split("\n")
    .map((line) => {
      let rest = quoted ? line.replace(/^[ \t]*(?:> ?)+/, "") : line;
      const indent = quoted ? 0 : Math.min(fenceColumn, /^ */.exec(rest)![0].length);
      rest = rest.slice(indent);
      return rest;
    })
    .join("\n");
}

function fenced(node: SyntaxNode, doc: Text, state: EditorState): BlockCandidate {
  const first = doc.lineAt(node.from);
  const last = doc.lineAt(node.to);
  const infoNode = node.getChild("CodeInfo");
  const info = infoNode ? state.sliceDoc(infoNode.from, infoNode.to) : "";
  const marks = node.getChildren("CodeMark");
  const closed = marks.length > 1 && doc.lineAt(marks[marks.length - 1]!.from).number > first.number;
  const innerFirst = Math.min(first.number + 1, last.number);
  const innerLast = closed ? Math.max(innerFirst, last.number - 1) : last.number;
  const codeFrom = first.number + 1 <= last.number ? doc.line(first.number + 1).from : first.to;
  const codeTo = closed ? (last.number - 1 > first.number ? doc.line(last.number - 1).to : codeFrom) : last.to;
  return {
    kind: isDiagramInfo(info) ? "diagram" : "code",
    from: first.from,
    to: last.to,
    info,
    text: innerCode(node, state.sliceDoc(codeFrom, Math.max(codeFrom, codeTo)), node.from - first.from),
    innerFirst,
    innerLast,
    closed,
  };
}

function scan(state: EditorState): Scan {
  const known = syntaxTree(state);
  const tree = treeOf(state);
  const doc = state.doc;
  const blocks: BlockCandidate[] = [];
  const lines: Range<Decoration>[] = [];
  const gapLines = new Map<number, string>();
  const gapsAround = (from: number, to: number, cls: string) => {
    for (const line of [doc.lineAt(from).number - 1, doc.lineAt(to).number + 1]) {
      if (isBlank(doc, line) && !gapLines.has(line)) gapLines.set(line, cls);
    }
  };
  const walk = (parent: SyntaxNode) => {
    for (let node = parent.firstChild; node; node = node.nextSibling) {
      const name = node.name;
      if (name === "FencedCode") {
        blocks.push(fenced(node, doc, state));
        gapsAround(node.from, node.to, kBlockClasses.smallGap);
      } else if (kHtmlBlocks.has(name)) {
        const first = doc.lineAt(node.from);
        const last = doc.lineAt(Math.max(node.from, node.to - (state.sliceDoc(node.to - 1, node.to) === "\n" ? 1 : 0)));
        blocks.push({ kind: "html", from: first.from, to: last.to, info: "", text: "", innerFirst: first.number, innerLast: last.number, closed: false });
        gapsAround(first.from, last.to, kBlockClasses.gap);
      } else if (name === "Table") {
        const first = doc.lineAt(node.from);
        const last = doc.lineAt(node.to);
        blocks.push({ kind: "table", from: first.from, to: last.to, info: "", text: state.sliceDoc(first.from, last.to), innerFirst: first.number, innerLast: last.number, closed: false });
        gapsAround(node.from, node.to, kBlockClasses.smallGap);
      } else if (name.startsWith("ATXHeading")) {
        const level = name.slice("ATXHeading".length);
        lines.push(Decoration.line({ class: `${kBlockClasses.heading} ${kBlockClasses.heading}-${level}` }).range(doc.lineAt(node.from).from));
      } else {
        if (name === "Blockquote") gapsAround(node.from, node.to, kBlockClasses.smallGap);
        if (kDescend.has(name)) walk(node);
      }
    }
  };
  walk(tree.topNode);
  for (const [line, cls] of gapLines) lines.push(Decoration.line({ class: cls }).range(doc.line(line).from));
  return { tree: known, doc, blocks, lines };
}

function decide(state: EditorState, scanned: Scan, widgets: BlockWidgets): BlockPreview {
  const rendered: BlockCandidate[] = [];
  const ranges: Range<Decoration>[] = [...scanned.lines];
  for (const block of scanned.blocks) {
    if (block.kind !== "table" && anchorInside(state, block.from, block.to)) continue;
    const widget =
      block.kind === "table" ? widgets.table(block.text) : block.kind === "html" ? widgets.html() : block.kind === "diagram" ? widgets.diagram(block.text) : widgets.code(block.info, block.text);
    rendered.push(block);
    ranges.push(Decoration.replace({ widget, block: true }).range(block.from, block.to));
  }
  return { scan: scanned, rendered, decorations: Decoration.set(ranges, true) };
}

export function buildBlockPreview(state: EditorState, widgets: BlockWidgets, previous?: Scan): BlockPreview {
  const fresh = previous && previous.doc === state.doc && previous.tree === syntaxTree(state) ? previous : scan(state);
  return decide(state, fresh, widgets);
}

/** The field, with the widgets it draws. */
export function blockPreviewField(widgets: BlockWidgets): StateField<BlockPreview> {
  return StateField.define<BlockPreview>({
    create: (state) => buildBlockPreview(state, widgets),
    update(value, tr) {
      const treeMoved = syntaxTree(tr.state) !== value.scan.tree;
      if (!tr.docChanged && !tr.selection && !treeMoved) return value;
      if (!tr.docChanged && !treeMoved) {
        // Only the selection moved: the widgets change only if a block's anchor test did.
        const next = decide(tr.state, value.scan, widgets);
        const same = next.rendered.length === value.rendered.length && next.rendered.every((b, i) => b === value.rendered[i]);
        return same ? value : next;
      }
      return buildBlockPreview(tr.state, widgets, value.scan);
    },
    provide: (field) => EditorView.decorations.from(field, (value) => value.decorations),
  });
}
