// The formatting commands as pure functions of an editor state: each answers the transaction
// that does its work (or null when it does nothing), so the same code serves the menu ids, the
// keys, the formatting bar and the tests, which run them in Node without a view.

import {
  ChangeSet,
  EditorSelection,
  type ChangeSpec,
  type EditorState,
  type Line,
  type TransactionSpec,
} from "@codemirror/state";
import { enclosingNode, fencedCodeAt } from "./syntax";

export type Command = (state: EditorState) => TransactionSpec | null;

const userEvent = (name: string) => ({ userEvent: name, scrollIntoView: true });

/** Line-start changes with the selections moved past what was inserted at them. */
function lineChanges(state: EditorState, changes: ChangeSpec[], name: string): TransactionSpec {
  const set = ChangeSet.of(changes, state.doc.length, state.lineBreak);
  return { changes: set, selection: state.selection.map(set, 1), ...userEvent(name) };
}

/** Every line touched by any selection range, each once, in document order. */
function touchedLines(state: EditorState): Line[] {
  const seen = new Set<number>();
  const lines: Line[] = [];
  for (const range of state.selection.ranges) {
    const first = state.doc.lineAt(range.from).number;
    const last = state.doc.lineAt(range.to).number;
    for (let n = first; n <= last; n++) {
      if (seen.has(n)) continue;
      seen.add(n);
      lines.push(state.doc.line(n));
    }
  }
  return lines.sort((a, b) => a.from - b.from);
}

/**
 * Wraps or unwraps every selection range in `marker`: first the syntax node of that name around
 * the range, then markers just outside it, then markers just inside it; else it wraps.
 */
export function wrapToggle(marker: string, nodeName: string | null): Command {
  const len = marker.length;
  return (state) =>
    ({
      ...state.changeByRange((range) => {
        const { from, to } = range;
        const node = nodeName ? enclosingNode(state, nodeName, from, to) : null;
        if (node && node.to - node.from >= 2 * len) {
          const innerEnd = node.to - 2 * len;
          const clamp = (pos: number) => Math.min(Math.max(pos - len, node.from), innerEnd);
          return {
            changes: [
              { from: node.from, to: node.from + len },
              { from: node.to - len, to: node.to },
            ],
            range: EditorSelection.range(clamp(range.anchor), clamp(range.head)),
          };
        }
        const doc = state.doc;
        if (
          from >= len &&
          doc.sliceString(from - len, from) === marker &&
          doc.sliceString(to, to + len) === marker
        ) {
          return {
            changes: [
              { from: from - len, to: from },
              { from: to, to: to + len },
            ],
            range: EditorSelection.range(from - len, to - len),
          };
        }
        const text = doc.sliceString(from, to);
        if (text.length >= 2 * len && text.startsWith(marker) && text.endsWith(marker)) {
          return {
            changes: { from, to, insert: text.slice(len, text.length - len) },
            range: EditorSelection.range(from, to - 2 * len),
          };
        }
        return {
          changes: [
            { from, insert: marker },
            { from: to, insert: marker },
          ],
          range: EditorSelection.range(from + len, to + len),
        };
      }),
      ...userEvent("input.format"),
    }) as TransactionSpec;
}

const kHeadingPrefix = /^#{1,6}[ \t]+/;

/** Heading of `level` (0: none) on every touched line; the same heading again removes it. */
export function headingToggle(level: 0 | 1 | 2 | 3 | 4 | 5 | 6): Command {
  const wanted = level === 0 ? "" : `${"#".repeat(level)} `;
  return (state) => {
    const changes = touchedLines(state).flatMap((line) => {
      const existing = kHeadingPrefix.exec(line.text)?.[0] ?? "";
      const insert = existing === wanted ? "" : wanted;
      if (existing === "" && insert === "") return [];
      return [{ from: line.from, to: line.from + existing.length, insert }];
    });
    return changes.length ? lineChanges(state, changes, "input.format") : null;
  };
}

/** A line starting with `pattern` loses the matched text; every other touched line gets `prefix`. */
export function linePrefixToggle(pattern: RegExp, prefix: string): Command {
  return (state) => {
    const changes = touchedLines(state).map((line) => {
      const match = pattern.exec(line.text);
      return match
        ? { from: line.from, to: line.from + match[0].length }
        : { from: line.from, insert: prefix };
    });
    return lineChanges(state, changes, "input.format");
  };
}

export const kLinePrefixes = {
  bullet: { pattern: /^[-*+][ \t]+(?![ \t[])/, prefix: "- " },
  numbered: { pattern: /^\d+\.[ \t]+/, prefix: "1. " },
  todo: { pattern: /^[-*+][ \t]+\[[ xX]\](?:[ \t]+|$)/, prefix: "- [ ] " },
  quote: { pattern: /^>(?:[ \t]+|$)/, prefix: "> " },
} as const;

/** "---" on a line of its own after each range's last line, with a blank line before it. */
export const insertDivider: Command = (state) => ({
  ...state.changeByRange((range) => {
    const line = state.doc.lineAt(range.to);
    const insert = `${line.length === 0 ? "" : "\n\n"}---\n`;
    return {
      changes: { from: line.to, insert },
      range: EditorSelection.cursor(line.to + insert.length),
    };
  }),
  ...userEvent("input.format"),
});

/** "[text](url)" from each range, with "url" selected. */
export const insertLink: Command = (state) => ({
  ...state.changeByRange((range) => {
    const text = range.empty ? "text" : state.doc.sliceString(range.from, range.to);
    const insert = `[${text}](url)`;
    const urlFrom = range.from + text.length + 3;
    return {
      changes: { from: range.from, to: range.to, insert },
      range: EditorSelection.range(urlFrom, urlFrom + 3),
    };
  }),
  ...userEvent("input.format"),
});

/** `fmt:link` and Mod-k act only on a non-empty main selection. */
export const linkFromSelection: Command = (state) =>
  state.selection.main.empty ? null : insertLink(state);

const kListItem = /^([ \t]*)([-*+]|\d+\.)([ \t]+|$)(\[[ xX]\][ \t]+)?(.*)$/;

/** Enter in a list item: the next item, or the end of the list on an empty one. */
export const continueList: Command = (state) => {
  const main = state.selection.main;
  if (state.selection.ranges.length !== 1 || !main.empty) return null;
  const line = state.doc.lineAt(main.head);
  const match = kListItem.exec(line.text);
  if (!match) return null;
  const [, indent = "", marker = "", space = "", box = "", text = ""] = match;
  const itemStart = indent.length + marker.length + space.length + box.length;
  if (main.head - line.from < itemStart) return null;
  if (text.trim() === "" && main.head - line.from <= itemStart + text.length) {
    if (fencedCodeAt(state, main.head)) return null;
    return {
      changes: { from: line.from, to: line.to, insert: indent },
      selection: EditorSelection.cursor(line.from + indent.length),
      ...userEvent("input"),
    };
  }
  if (fencedCodeAt(state, main.head)) return null;
  const next = /^\d+\.$/.test(marker) ? `${Number.parseInt(marker, 10) + 1}.` : marker;
  const insert = `\n${indent}${next}${space || " "}${box ? "[ ] " : ""}`;
  return {
    changes: { from: main.head, insert },
    selection: EditorSelection.cursor(main.head + insert.length),
    ...userEvent("input"),
  };
};

const kTableTrigger = /^\/table[ \t]*$/i;

/** Enter on a "/table" line: empties it and asks for the Insert Table dialog. */
export function tableTrigger(state: EditorState): TransactionSpec | null {
  const main = state.selection.main;
  if (!main.empty) return null;
  const line = state.doc.lineAt(main.head);
  if (!kTableTrigger.test(line.text)) return null;
  return {
    changes: { from: line.from, to: line.to },
    selection: EditorSelection.cursor(line.from),
    ...userEvent("delete"),
  };
}

const kListLine = /^[ \t]*(?:[-*+]|\d+\.)(?:[ \t]|$)/;
const kIndent = "    ";

/** Tab: two spaces inside fenced code, else four more spaces on every selected list line. */
export const indentListOrCode: Command = (state) => {
  if (fencedCodeAt(state, state.selection.main.head)) {
    return { ...state.replaceSelection("  "), ...userEvent("input") };
  }
  const changes = touchedLines(state)
    .filter((line) => kListLine.test(line.text))
    .map((line) => ({ from: line.from, insert: kIndent }));
  return changes.length ? lineChanges(state, changes, "input.indent") : null;
};

/** Shift-Tab: up to four leading spaces off every selected list line. */
export const outdentList: Command = (state) => {
  const changes = touchedLines(state)
    .filter((line) => kListLine.test(line.text))
    .map((line) => ({
      from: line.from,
      to: line.from + (/^ {0,4}/.exec(line.text)?.[0].length ?? 0),
    }))
    .filter((change) => change.to > change.from);
  return changes.length ? { changes, ...userEvent("delete.dedent") } : null;
};

/** Mod-a inside fenced code selects that code, unless it is already wholly selected. */
export const selectCodeBlock: Command = (state) => {
  const main = state.selection.main;
  const block = fencedCodeAt(state, main.head);
  const code = block?.getChild("CodeText");
  if (!code) return null;
  if (main.from === code.from && main.to === code.to) return null;
  return { selection: EditorSelection.range(code.from, code.to) };
};

const kTaskShorthand = /^([ \t]*)(?:[-*+][ \t]+)?\[\]$/;

/**
 * Typed-text rules: a space after "[]" makes a task item; a third backtick after two at the start
 * of a line opens a fenced block; a typed line break continues a list.
 */
export function inputRule(
  state: EditorState,
  from: number,
  to: number,
  text: string,
): TransactionSpec | null {
  if (from !== to || state.selection.ranges.length !== 1) return null;
  const line = state.doc.lineAt(from);
  const before = state.doc.sliceString(line.from, from);
  if (text === " ") {
    const match = kTaskShorthand.exec(before);
    if (!match) return null;
    const insert = `${match[1]}- [ ] `;
    return {
      changes: { from: line.from, to: from, insert },
      selection: EditorSelection.cursor(line.from + insert.length),
      ...userEvent("input.type"),
    };
  }
  if (text === "`") {
    if (before !== "``" || from !== line.to || fencedCodeAt(state, from)) return null;
    return {
      changes: { from, insert: "`\n\n```" },
      selection: EditorSelection.cursor(from + 2),
      ...userEvent("input.type"),
    };
  }
  if (text === "\n") return continueList(state);
  return null;
}

/**
 * The selection toolbar's wraps: a selection that starts and ends with the marker (and is at
 * least twice as long) is unwrapped, anything else wrapped; the result stays selected.
 */
export function toolbarWrap(marker: string): Command {
  const len = marker.length;
  return (state) => {
    const { from, to } = state.selection.main;
    if (from === to) return null;
    const text = state.sliceDoc(from, to);
    const inner = text.length >= 2 * len && text.startsWith(marker) && text.endsWith(marker);
    const insert = inner ? text.slice(len, text.length - len) : `${marker}${text}${marker}`;
    return {
      changes: { from, to, insert },
      selection: EditorSelection.range(from, from + insert.length),
      ...userEvent("input.format"),
    };
  };
}

/** The toolbar's "Link": a web address becomes "[](address)", other text "[text](url)". */
export const toolbarLink: Command = (state) => {
  const { from, to } = state.selection.main;
  if (from === to) return null;
  const text = state.sliceDoc(from, to);
  if (/^https?:\/\//.test(text)) {
    return {
      changes: { from, to, insert: `[](${text})` },
      selection: EditorSelection.cursor(from + 1),
      ...userEvent("input.format"),
    };
  }
  const urlFrom = from + text.length + 3;
  return {
    changes: { from, to, insert: `[${text}](url)` },
    selection: EditorSelection.range(urlFrom, urlFrom + 3),
    ...userEvent("input.format"),
  };
};

/** The cursor at the start of a heading's line (the last line when the note got shorter). */
export function jumpToLine(state: EditorState, line: number): TransactionSpec {
  const target = state.doc.line(Math.min(Math.max(1, line), state.doc.lines));
  return { selection: EditorSelection.cursor(target.from) };
}
