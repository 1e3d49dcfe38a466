// A Markdown table as the table widget shows and edits it, and the text it writes back.
//
// Each cell keeps its source text (trimmed) beside the text shown. A cell the user never edited
// is written back from its source, so escapes it holds ("\*", "\\") survive any number of edits
// elsewhere in the table. An edited cell holds what the user typed, which is shown text: its "|"
// is written "\|", and a backslash is written "\\" only where the reader would take it as an
// escape (before "|" or "\") or where it would escape the closing pipe (at the cell's end). Other
// backslashes stay single, so a cell's text reads back to what the user typed.

export type Alignment = "left" | "center" | "right" | null;

export interface TableCell {
  /** The cell's Markdown as it stands in the note, trimmed. */
  source: string;
  /** What the cell shows and the editor edits. */
  text: string;
  edited: boolean;
}

export interface TableModel {
  header: TableCell[];
  alignments: Alignment[];
  rows: TableCell[][];
}

/** Splits a row at pipes no backslash escapes; "\|" and "\\" stand for the character. */
export function splitRow(line: string): TableCell[] {
  const cells: { source: string; text: string }[] = [];
  let source = "";
  let text = "";
  for (let i = 0; i < line.length; i++) {
    const c = line[i]!;
    if (c === "\\" && i + 1 < line.length) {
      const next = line[i + 1]!;
      source += c + next;
      text += next === "|" || next === "\\" ? next : c + next;
      i++;
    } else if (c === "|") {
      cells.push({ source, text });
      source = "";
      text = "";
    } else {
      source += c;
      text += c;
    }
  }
  cells.push({ source, text });
  if (cells.length > 1 && cells[0]!.source.trim() === "") cells.shift();
  if (cells.length > 1 && cells[cells.length - 1]!.source.trim() === "") cells.pop();
  return cells.map((cell) => ({
    source: cell.source.trim(),
    text: cell.text.trim(),
    edited: false,
  }));
}

function alignmentOf(cell: string): Alignment {
  const starts = cell.startsWith(":");
  const ends = cell.endsWith(":");
  if (starts && ends) return "center";
  if (ends) return "right";
  if (starts) return "left";
  return null;
}

export function parseTable(source: string): TableModel {
  const lines = source.split("\n");
  const header = splitRow(lines[0] ?? "");
  const delimiter = lines.length > 1 ? splitRow(lines[1]!) : [];
  const alignments = header.map((_, i) => alignmentOf(delimiter[i]?.source ?? ""));
  const rows = lines
    .slice(2)
    .filter((line) => line.trim() !== "")
    .map(splitRow);
  return { header, alignments, rows };
}

export const emptyCell = (): TableCell => ({ source: "", text: "", edited: false });

/** An edited cell's text as Markdown. */
export function escapeCellText(text: string): string {
  const flat = text.replace(/\s*[\r\n]+\s*/g, " ").trim();
  let out = "";
  for (let i = 0; i < flat.length; i++) {
    const c = flat[i]!;
    const next = flat[i + 1];
    if (c === "|") out += "\\|";
    else if (c === "\\" && (next === undefined || next === "|" || next === "\\")) out += "\\\\";
    else out += c;
  }
  return out;
}

const cellMarkdown = (cell: TableCell | undefined) =>
  !cell ? "" : cell.edited ? escapeCellText(cell.text) : cell.source.replace(/\s*[\r\n]+\s*/g, " ");

const kDelimiter: Record<string, string> = {
  left: ":---",
  center: ":---:",
  right: "---:",
  none: "---",
};

/**
 * The table's Markdown. The width is the header's; short rows are padded. Cells past the
 * header's width, which no reader shows, are kept rather than dropped from the note.
 */
export function tableMarkdown(model: TableModel): string {
  const width = Math.max(1, model.header.length);
  const line = (cells: string[]) => `| ${cells.join(" | ")} |`;
  const row = (cells: TableCell[]) =>
    line(Array.from({ length: Math.max(width, cells.length) }, (_, i) => cellMarkdown(cells[i])));
  const out = [
    row(model.header),
    line(Array.from({ length: width }, (_, i) => kDelimiter[model.alignments[i] ?? "none"]!)),
  ];
  for (const cells of model.rows) out.push(row(cells));
  return out.join("\n");
}

// The widget's edits. Each answers a new model; none changes the one it is given.

const copy = (model: TableModel): TableModel => ({
  header: [...model.header],
  alignments: [...model.alignments],
  rows: model.rows.map((r) => [...r]),
});

export const columnCount = (model: TableModel) => Math.max(1, model.header.length);

/** Row 0 is the header, rows 1… the body. */
export function cellAt(model: TableModel, row: number, column: number): TableCell | undefined {
  return row === 0 ? model.header[column] : model.rows[row - 1]?.[column];
}

export function setCellText(
  model: TableModel,
  row: number,
  column: number,
  text: string,
): TableModel {
  const next = copy(model);
  const cells = row === 0 ? next.header : next.rows[row - 1];
  if (!cells) return model;
  while (cells.length <= column) cells.push(emptyCell());
  const old = cells[column]!;
  if (old.text === text && !old.edited) return model;
  cells[column] = { source: old.source, text, edited: true };
  return next;
}

export function addRow(model: TableModel, at = model.rows.length): TableModel {
  const next = copy(model);
  next.rows.splice(at, 0, Array.from({ length: columnCount(model) }, emptyCell));
  return next;
}

export function deleteLastRow(model: TableModel): TableModel {
  if (model.rows.length <= 1) return model;
  const next = copy(model);
  next.rows.pop();
  return next;
}

/** Deletes body rows (1-based, as `cellAt` counts); the last remaining row is never removed. */
export function deleteRows(model: TableModel, rows: number[]): TableModel {
  const drop = new Set(rows.filter((r) => r >= 1));
  const next = copy(model);
  next.rows = model.rows.filter((_, i) => !drop.has(i + 1));
  if (next.rows.length === 0) next.rows = [Array.from({ length: columnCount(model) }, emptyCell)];
  return next;
}

export function addColumn(model: TableModel): TableModel {
  const next = copy(model);
  const width = columnCount(model);
  while (next.header.length < width) next.header.push(emptyCell());
  next.header.push(emptyCell());
  next.alignments = [...Array.from({ length: width }, (_, i) => model.alignments[i] ?? null), null];
  next.rows = next.rows.map((cells) => {
    const padded = [...cells];
    while (padded.length < width) padded.push(emptyCell());
    padded.splice(width, 0, emptyCell());
    return padded;
  });
  return next;
}

export function deleteLastColumn(model: TableModel): TableModel {
  const width = columnCount(model);
  if (width <= 1) return model;
  const next = copy(model);
  next.header.splice(width - 1, 1);
  next.alignments.splice(width - 1, 1);
  next.rows = next.rows.map((cells) => cells.filter((_, i) => i !== width - 1));
  return next;
}
