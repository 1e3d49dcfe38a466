// Live preview's block rendering: fenced code, diagrams, raw HTML and tables replaced by
// rendered blocks, the gap classes around them and around quotes, and the heading line classes.
// CodeMirror takes decorations that replace whole lines only from state, so this is a StateField.
//
// The walk descends only into the document, quotes, lists and list items, and its result (the
// candidates) is kept until the text or the syntax tree changes; a selection change only decides
// again which code blocks hold an anchor. When the parse budget runs out, the field is rebuilt as
// the background parse hands the editor a longer tree.

import { syntaxTree } from "@codemirror/language";
import {
  StateField,
  type EditorState,
  type Range,
  type Text,
  type Transaction,
} from "@codemirror/state";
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
  /** Whether the tree reached the end of the text when scanned (or the scan it was mapped from did). */
  complete: boolean;
}

export interface BlockPreview {
  scan: Scan;
  /** The blocks drawn as widgets now (code and HTML without an anchor inside, every table). */
  rendered: BlockCandidate[];
  decorations: DecorationSet;
  /** This build's block decorations by content, for the next build to reuse. */
  made: Map<string, Decoration>;
}

const kDescend = new Set(["Document", "Blockquote", "BulletList", "OrderedList", "ListItem"]);
const kHtmlBlocks = new Set(["HTMLBlock", "CommentBlock", "ProcessingInstructionBlock"]);

const isBlank = (doc: Text, line: number) =>
  line >= 1 && line <= doc.lines && doc.line(line).text.trim() === "";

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
  const closed =
    marks.length > 1 && doc.lineAt(marks[marks.length - 1]!.from).number > first.number;
  const innerFirst = Math.min(first.number + 1, last.number);
  const innerLast = closed ? Math.max(innerFirst, last.number - 1) : last.number;
  const codeFrom = first.number + 1 <= last.number ? doc.line(first.number + 1).from : first.to;
  const codeTo = closed
    ? last.number - 1 > first.number
      ? doc.line(last.number - 1).to
      : codeFrom
    : last.to;
  return {
    kind: isDiagramInfo(info) ? "diagram" : "code",
    from: first.from,
    to: last.to,
    info,
    text: innerCode(
      node,
      state.sliceDoc(codeFrom, Math.max(codeFrom, codeTo)),
      node.from - first.from,
    ),
    innerFirst,
    innerLast,
    closed,
  };
}

function scan(state: EditorState, budgetMs?: number): Scan {
  const known = syntaxTree(state);
  const tree = treeOf(state, budgetMs);
  const doc = state.doc;
  const blocks: BlockCandidate[] = [];
  const lines: Range<Decoration>[] = [];
  const gapLines = new Map<number, string>();
  const gapsAround = (from: number, to: number, cls: string) => {
    for (const line of [doc.lineAt(from).number - 1, doc.lineAt(to).number + 1]) {
      if (isBlank(doc, line) && !gapLines.has(line)) gapLines.set(line, cls);
    }
  };
  // A cursor, not nodes: a long note has thousands of top-level blocks, and a node object for
  // each costs more than the rest of the walk.
  const cursor = tree.cursor();
  const headingLines = new Map<string, Decoration>();
  const walk = () => {
    if (!cursor.firstChild()) return;
    do {
      const name = cursor.name;
      const from = cursor.from;
      const to = cursor.to;
      if (name === "FencedCode") {
        blocks.push(fenced(cursor.node, doc, state));
        gapsAround(from, to, kBlockClasses.smallGap);
      } else if (kHtmlBlocks.has(name)) {
        const first = doc.lineAt(from);
        const last = doc.lineAt(Math.max(from, to - (state.sliceDoc(to - 1, to) === "\n" ? 1 : 0)));
        blocks.push({
          kind: "html",
          from: first.from,
          to: last.to,
          info: "",
          text: "",
          innerFirst: first.number,
          innerLast: last.number,
          closed: false,
        });
        gapsAround(first.from, last.to, kBlockClasses.gap);
      } else if (name === "Table") {
        const first = doc.lineAt(from);
        const last = doc.lineAt(to);
        blocks.push({
          kind: "table",
          from: first.from,
          to: last.to,
          info: "",
          text: state.sliceDoc(first.from, last.to),
          innerFirst: first.number,
          innerLast: last.number,
          closed: false,
        });
        gapsAround(from, to, kBlockClasses.smallGap);
      } else if (name.startsWith("ATXHeading")) {
        let deco = headingLines.get(name);
        if (!deco) {
          const level = name.slice("ATXHeading".length);
          deco = Decoration.line({
            class: `${kBlockClasses.heading} ${kBlockClasses.heading}-${level}`,
          });
          headingLines.set(name, deco);
        }
        lines.push(deco.range(doc.lineAt(from).from));
      } else {
        if (name === "Blockquote") gapsAround(from, to, kBlockClasses.smallGap);
        if (kDescend.has(name)) {
          walk();
          continue;
        }
      }
    } while (cursor.nextSibling());
    cursor.parent();
  };
  walk();
  for (const [line, cls] of gapLines)
    lines.push(Decoration.line({ class: cls }).range(doc.line(line).from));
  return { tree: known, doc, blocks, lines, complete: tree.length >= doc.length };
}

const blockKey = (block: BlockCandidate) => `${block.kind}\u0000${block.info}\u0000${block.text}`;

/** `reuse` holds the last build's decorations by block content, so unchanged blocks keep theirs. */
function decide(
  state: EditorState,
  scanned: Scan,
  widgets: BlockWidgets,
  reuse?: Map<string, Decoration>,
): BlockPreview {
  const rendered: BlockCandidate[] = [];
  const ranges: Range<Decoration>[] = [...scanned.lines];
  const made = new Map<string, Decoration>();
  for (const block of scanned.blocks) {
    if (block.kind !== "table" && anchorInside(state, block.from, block.to)) continue;
    const key = blockKey(block);
    let deco = made.get(key) ?? reuse?.get(key);
    if (!deco) {
      const widget =
        block.kind === "table"
          ? widgets.table(block.text)
          : block.kind === "html"
            ? widgets.html()
            : block.kind === "diagram"
              ? widgets.diagram(block.text)
              : widgets.code(block.info, block.text);
      deco = Decoration.replace({ widget, block: true });
    }
    made.set(key, deco);
    rendered.push(block);
    ranges.push(deco.range(block.from, block.to));
  }
  return { scan: scanned, rendered, decorations: Decoration.set(ranges, true), made };
}

/**
 * The scan of a new editor may parse the whole note, within the budget of the commands' tree. A
 * later scan, run while the note is still being parsed in the background, parses on only briefly:
 * it runs inside a key's transaction, and a key that waited for the rest of a long note to parse
 * would be late. The blocks the parse has not reached yet come when it reaches them, as the
 * field's update sees the tree move.
 */
const kUpdateParseBudgetMs = 5;

export function buildBlockPreview(
  state: EditorState,
  widgets: BlockWidgets,
  previous?: BlockPreview,
): BlockPreview {
  const last = previous?.scan;
  const fresh =
    last && last.doc === state.doc && last.tree === syntaxTree(state)
      ? last
      : scan(state, previous ? kUpdateParseBudgetMs : undefined);
  return decide(state, fresh, widgets, previous?.made);
}

// Typing in a paragraph or heading cannot change which blocks a note has: the previous scan is
// moved over such an edit instead of walked again. An edit qualifies when it is one change within
// one line, adds and removes only letters, spaces and light punctuation, leaves the line's start
// (where block markers stand) alone, keeps the line non-blank, and the line holds no character
// that starts or belongs to a block this field draws (fences, pipes, HTML).
const kPlainEdit = /^[\p{L}\p{M} ,;'"?]*$/u;
const kBlockChars = /[`~|<]/;

function mapScan(scanned: Scan, tr: Transaction): Scan | null {
  if (!scanned.complete) return null;
  let edits = 0;
  let safe = true;
  tr.changes.iterChanges((fromA, toA, fromB, _toB, inserted) => {
    edits++;
    if (edits > 1 || !safe) return ((safe = false), undefined);
    const before = tr.startState.doc.lineAt(fromA);
    const after = tr.state.doc.lineAt(fromB);
    const removed = tr.startState.sliceDoc(fromA, toA);
    safe =
      toA <= before.to &&
      kPlainEdit.test(removed) &&
      kPlainEdit.test(inserted.toString()) &&
      before.text.slice(0, fromA - before.from).trim() !== "" &&
      before.text.trim() !== "" &&
      after.text.trim() !== "" &&
      !kBlockChars.test(before.text) &&
      !kBlockChars.test(after.text) &&
      !scanned.blocks.some((b) => b.from <= toA && fromA <= b.to);
  });
  if (!safe || edits !== 1) return null;
  const map = (pos: number, side: -1 | 1) => tr.changes.mapPos(pos, side);
  return {
    tree: syntaxTree(tr.state),
    doc: tr.state.doc,
    blocks: scanned.blocks.map((b) => ({ ...b, from: map(b.from, 1), to: map(b.to, -1) })),
    lines: scanned.lines.map((r) => r.value.range(map(r.from, 1))),
    complete: true,
  };
}

/** The field, with the widgets it draws. */
export function blockPreviewField(widgets: BlockWidgets): StateField<BlockPreview> {
  return StateField.define<BlockPreview>({
    create: (state) => buildBlockPreview(state, widgets),
    update(value, tr) {
      const treeMoved = syntaxTree(tr.state) !== value.scan.tree;
      if (!tr.docChanged && !tr.selection && !treeMoved) return value;
      if (!tr.docChanged && treeMoved && value.scan.complete) {
        // The background parse caught up with a text this field had already seen whole.
        return { ...value, scan: { ...value.scan, tree: syntaxTree(tr.state) } };
      }
      if (tr.docChanged) {
        const moved = mapScan(value.scan, tr);
        if (moved) return decide(tr.state, moved, widgets, value.made);
      }
      if (!tr.docChanged && !treeMoved) {
        // Only the selection moved: the widgets change only if a block's anchor test did.
        const next = decide(tr.state, value.scan, widgets, value.made);
        const same =
          next.rendered.length === value.rendered.length &&
          next.rendered.every((b, i) => b === value.rendered[i]);
        return same ? value : next;
      }
      return buildBlockPreview(tr.state, widgets, value);
    },
    provide: (field) => EditorView.decorations.from(field, (value) => value.decorations),
  });
}
