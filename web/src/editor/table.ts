// The Insert Table dialog's sizes and the table it inserts.

import { EditorSelection, type EditorState, type TransactionSpec } from "@codemirror/state";

export const kTableLimits = {
  columns: { min: 1, max: 12, initial: 3 },
  rows: { min: 2, max: 60, initial: 4 },
} as const;

export const kTableTexts = {
  title: "Insert Table",
  columns: "Columns",
  rows: "Rows",
  ok: "OK",
  cancel: "Cancel",
} as const;

/** A typed size clamped into its range; what is not a number gives the minimum. */
export function clampTableSize(
  typed: string | number,
  limits: { min: number; max: number },
): number {
  const value = typeof typed === "number" ? typed : Number.parseInt(String(typed).trim(), 10);
  if (!Number.isFinite(value)) return limits.min;
  return Math.min(limits.max, Math.max(limits.min, Math.trunc(value)));
}

/** Header, delimiter and rows - 1 empty body rows, each line ending in a line break. */
export function tableMarkdown(columns: number, rows: number): string {
  const row = (cells: string[]) => `| ${cells.join(" | ")} |\n`;
  const count = Array.from({ length: columns }, (_, i) => i);
  let text = row(count.map((i) => `Col ${i + 1}`)) + row(count.map(() => "---"));
  for (let r = 1; r < rows; r++) text += row(count.map(() => "  "));
  return text;
}

/** The table after the line that holds the end of the main selection; the cursor after it. */
export function insertTable(state: EditorState, columns: number, rows: number): TransactionSpec {
  const line = state.doc.lineAt(state.selection.main.to);
  const insert = `\n${line.length === 0 ? "" : "\n"}${tableMarkdown(columns, rows)}`;
  return {
    changes: { from: line.to, insert },
    selection: EditorSelection.cursor(line.to + insert.length),
    scrollIntoView: true,
    userEvent: "input.table",
  };
}
