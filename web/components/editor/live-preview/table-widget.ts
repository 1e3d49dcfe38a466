// The table widget: a Markdown table drawn as a grid that is edited in place. The note's text
// changes only when a cell edit is committed, a row or column is added or removed, or cells are
// emptied; each writes the whole table back over its source lines. The widget of the new text
// then focuses the cell that was remembered for it, on the next frame.

import { EditorView, WidgetType } from "@codemirror/view";
import { cellPieces } from "@/src/editor/live-preview/cell-inline";
import {
  addColumn,
  addRow,
  cellAt,
  columnCount,
  deleteLastColumn,
  deleteLastRow,
  deleteRows,
  parseTable,
  setCellText,
  tableMarkdown,
  type TableModel,
} from "@/src/editor/live-preview/table-model";

export const kTableButtons = {
  addRow: { text: "+", title: "Add row below" },
  deleteRow: { text: "−", title: "Delete last row" },
  addColumn: { text: "+", title: "Add column" },
  deleteColumn: { text: "−", title: "Delete last column" },
} as const;

const kMinColumnPx = 40;

/** Column widths the user set, by the table's exact source text, for the page's life. */
const columnWidths = new Map<string, number[]>();
/** The cell the next widget of this source focuses. */
let pendingFocus: { source: string; row: number; column: number } | null = null;

export interface TableLinkOpener {
  (target: string): void;
}

interface Cell {
  row: number;
  column: number;
}

export class TableWidget extends WidgetType {
  constructor(
    readonly source: string,
    readonly openLink: TableLinkOpener,
  ) {
    super();
  }
  override eq(other: TableWidget) {
    return other.source === this.source;
  }
  override get estimatedHeight() {
    return this.source.split("\n").length * 36;
  }
  toDOM(view: EditorView) {
    return new TableView(view, this.source, this.openLink).dom;
  }
  override ignoreEvent(event: Event) {
    // Keys with Ctrl, Alt or Meta belong to the editor (undo, the menu's keys).
    return !(event instanceof KeyboardEvent && (event.ctrlKey || event.altKey || event.metaKey));
  }
}

class TableView {
  readonly dom = document.createElement("div");
  private model: TableModel;
  private anchor: Cell = { row: 0, column: 0 };
  private focus: Cell = { row: 0, column: 0 };
  private editing: Cell | null = null;
  private cells: HTMLTableCellElement[][] = [];
  private cols: HTMLTableColElement[] = [];

  constructor(
    private readonly view: EditorView,
    private readonly source: string,
    private readonly openLink: TableLinkOpener,
  ) {
    this.model = parseTable(source);
    this.dom.className = "cm-lp-table";
    this.dom.contentEditable = "false";
    this.draw();
    this.dom.addEventListener("keydown", (event) => this.onKey(event));
    this.dom.addEventListener("focusout", (event) => {
      const next = event.relatedTarget as Node | null;
      if (next && this.dom.contains(next)) return;
      this.commit(null, false, false);
      // The selection is the widget's own: it shows only while the table has the focus.
      for (const cell of Array.from(this.dom.querySelectorAll(".cm-lp-cell-selected")))
        cell.classList.remove("cm-lp-cell-selected");
    });
    if (pendingFocus && pendingFocus.source === source) {
      const { row, column } = pendingFocus;
      pendingFocus = null;
      requestAnimationFrame(() => this.dom.isConnected && this.select({ row, column }, false));
    }
  }

  private rowCount() {
    return this.model.rows.length + 1;
  }

  private draw() {
    const width = columnCount(this.model);
    const table = document.createElement("table");
    table.className = "cm-lp-table-grid";
    const remembered = columnWidths.get(this.source);
    const colgroup = document.createElement("colgroup");
    this.cols = Array.from({ length: width }, (_, i) => {
      const col = document.createElement("col");
      if (remembered && remembered.length === width) col.style.width = `${remembered[i]}px`;
      colgroup.append(col);
      return col;
    });
    if (remembered && remembered.length === width) table.style.tableLayout = "fixed";
    table.append(colgroup);
    const head = document.createElement("thead");
    const body = document.createElement("tbody");
    this.cells = [];
    for (let row = 0; row < this.rowCount(); row++) {
      const tr = document.createElement("tr");
      const line: HTMLTableCellElement[] = [];
      for (let column = 0; column < width; column++) {
        const cell = document.createElement(row === 0 ? "th" : "td");
        cell.tabIndex = -1;
        const align = this.model.alignments[column];
        if (align) cell.style.textAlign = align;
        this.fill(cell, cellAt(this.model, row, column)?.text ?? "");
        if (row === 0) this.addResizeHandle(cell, column);
        cell.addEventListener("mousedown", (event) => {
          const on = event.target as HTMLElement;
          if (on.closest(".cm-lp-col-resize")) return;
          // Ctrl-click opens a cell's link (its click does); a plain click selects the cell.
          if (on.closest("a") && (event.ctrlKey || event.metaKey)) return;
          if (this.editing && this.editing.row === row && this.editing.column === column) return;
          event.preventDefault();
          this.commit(null);
          this.select({ row, column }, event.shiftKey);
        });
        cell.addEventListener("dblclick", (event) => {
          event.preventDefault();
          this.startEdit(null);
        });
        tr.append(cell);
        line.push(cell);
      }
      (row === 0 ? head : body).append(tr);
      this.cells.push(line);
    }
    table.append(head, body);
    this.dom.replaceChildren(table, this.buttons());
  }

  /** A cell's text with its simple formatting, as text nodes only. */
  private fill(cell: HTMLElement, text: string) {
    const handle = cell.querySelector(".cm-lp-col-resize");
    cell.replaceChildren();
    for (const piece of cellPieces(text)) {
      if (piece.kind === "text") {
        cell.append(piece.text);
        continue;
      }
      const tag =
        piece.kind === "strong"
          ? "strong"
          : piece.kind === "em"
            ? "em"
            : piece.kind === "code"
              ? "code"
              : piece.kind === "strike"
                ? "s"
                : "a";
      const node = document.createElement(tag);
      node.textContent = piece.text;
      if (piece.kind === "link") {
        const link = node as HTMLAnchorElement;
        if (piece.href !== null) link.href = piece.href;
        const target = piece.target;
        link.addEventListener("click", (event) => {
          // The window never navigates: the link opens through the editor's own link opening,
          // on Ctrl-click as links in the text do.
          event.preventDefault();
          if (piece.href !== null && (event.ctrlKey || event.metaKey)) this.openLink(target);
        });
      }
      cell.append(node);
    }
    if (handle) cell.append(handle);
  }

  private addResizeHandle(cell: HTMLElement, column: number) {
    const handle = document.createElement("span");
    handle.className = "cm-lp-col-resize";
    handle.addEventListener("mousedown", (event) => {
      event.preventDefault();
      event.stopPropagation();
      const table = this.dom.querySelector("table")!;
      const widths = this.cells[0]!.map((th) => th.getBoundingClientRect().width);
      const startX = event.clientX;
      const start = widths[column]!;
      table.style.tableLayout = "fixed";
      widths.forEach((w, i) => (this.cols[i]!.style.width = `${w}px`));
      const move = (e: MouseEvent) => {
        widths[column] = Math.max(kMinColumnPx, start + e.clientX - startX);
        this.cols[column]!.style.width = `${widths[column]}px`;
      };
      const up = () => {
        window.removeEventListener("mousemove", move);
        window.removeEventListener("mouseup", up);
        columnWidths.set(
          this.source,
          widths.map((w) => Math.round(w)),
        );
      };
      window.addEventListener("mousemove", move);
      window.addEventListener("mouseup", up);
    });
    cell.append(handle);
  }

  private buttons() {
    const bar = document.createElement("div");
    bar.className = "cm-lp-table-buttons";
    const button = (label: { text: string; title: string }, run: () => void) => {
      const node = document.createElement("button");
      node.type = "button";
      node.textContent = label.text;
      node.title = label.title;
      node.setAttribute("aria-label", label.title);
      node.addEventListener("mousedown", (event) => event.preventDefault());
      node.addEventListener("click", () => {
        this.commit(null);
        run();
      });
      bar.append(node);
    };
    button(kTableButtons.addRow, () =>
      this.write(addRow(this.model), { row: this.rowCount(), column: 0 }),
    );
    button(kTableButtons.deleteRow, () =>
      this.write(deleteLastRow(this.model), {
        row: Math.min(this.focus.row, this.rowCount() - 2),
        column: this.focus.column,
      }),
    );
    button(kTableButtons.addColumn, () =>
      this.write(addColumn(this.model), { row: 0, column: columnCount(this.model) }),
    );
    button(kTableButtons.deleteColumn, () =>
      this.write(deleteLastColumn(this.model), {
        row: this.focus.row,
        column: Math.min(this.focus.column, columnCount(this.model) - 2),
      }),
    );
    return bar;
  }

  private select(cell: Cell, extend: boolean) {
    const row = Math.max(0, Math.min(cell.row, this.rowCount() - 1));
    const column = Math.max(0, Math.min(cell.column, columnCount(this.model) - 1));
    this.focus = { row, column };
    if (!extend) this.anchor = { row, column };
    const [r1, r2] = [Math.min(this.anchor.row, row), Math.max(this.anchor.row, row)];
    const [c1, c2] = [Math.min(this.anchor.column, column), Math.max(this.anchor.column, column)];
    this.cells.forEach((line, r) =>
      line.forEach((td, c) =>
        td.classList.toggle("cm-lp-cell-selected", r >= r1 && r <= r2 && c >= c1 && c <= c2),
      ),
    );
    this.cells[row]?.[column]?.focus();
  }

  private selectedRange() {
    return {
      rows: [
        Math.min(this.anchor.row, this.focus.row),
        Math.max(this.anchor.row, this.focus.row),
      ] as const,
      columns: [
        Math.min(this.anchor.column, this.focus.column),
        Math.max(this.anchor.column, this.focus.column),
      ] as const,
    };
  }

  private startEdit(initial: string | null) {
    if (this.view.state.readOnly) return;
    const cell = this.cells[this.focus.row]?.[this.focus.column];
    if (!cell) return;
    this.editing = { ...this.focus };
    this.anchor = { ...this.focus };
    cell.classList.add("cm-lp-cell-editing");
    cell.textContent = initial ?? cellAt(this.model, this.focus.row, this.focus.column)?.text ?? "";
    try {
      cell.contentEditable = "plaintext-only";
    } catch {
      cell.contentEditable = "true";
    }
    cell.focus();
    const range = document.createRange();
    range.selectNodeContents(cell);
    range.collapse(false);
    const selection = window.getSelection();
    selection?.removeAllRanges();
    selection?.addRange(range);
  }

  /** Ends the edit in progress, then writes the table back, focusing `next` (or staying). */
  private commit(next: Cell | null, addRowAfterLast = false, refocus = true) {
    let model = this.model;
    if (this.editing) {
      const { row, column } = this.editing;
      const cell = this.cells[row]![column]!;
      model = setCellText(model, row, column, cell.innerText.replace(/\n$/, ""));
      this.stopEditing(cell, cellAt(model, row, column)?.text ?? "");
    }
    let target = next;
    if (addRowAfterLast && target && target.row >= this.rowCount()) model = addRow(model);
    if (model === this.model && !target) return;
    if (!target) target = this.focus;
    this.write(model, target, refocus);
  }

  private stopEditing(cell: HTMLElement, text: string) {
    this.editing = null;
    cell.contentEditable = "false";
    cell.removeAttribute("contenteditable");
    cell.classList.remove("cm-lp-cell-editing");
    this.fill(cell, text);
  }

  /** Writes `model` over the table's source lines; with nothing changed only the focus moves. */
  private write(model: TableModel, focus: Cell, refocus = true) {
    const text = tableMarkdown(model);
    const from = this.dom.isConnected ? this.view.posAtDOM(this.dom) : -1;
    const inPlace =
      from >= 0 && this.view.state.sliceDoc(from, from + this.source.length) === this.source;
    if (model === this.model || text === this.source || !inPlace || this.view.state.readOnly) {
      if (text === this.source) this.model = model;
      if (refocus) this.select(focus, false);
      return;
    }
    // Leaving the table writes it back but leaves the focus where the user took it.
    pendingFocus = refocus ? { source: text, row: focus.row, column: focus.column } : null;
    this.view.dispatch({
      changes: { from, to: from + this.source.length, insert: text },
      userEvent: "input.table",
    });
  }

  private onKey(event: KeyboardEvent) {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const { row, column } = this.focus;
    const width = columnCount(this.model);
    const last = this.rowCount() - 1;
    const stop = () => {
      event.preventDefault();
      event.stopPropagation();
    };
    const onward = (back: boolean): Cell => {
      const index = row * width + column + (back ? -1 : 1);
      return { row: Math.floor(Math.max(0, index) / width), column: Math.max(0, index) % width };
    };
    if (this.editing) {
      if (event.key === "Escape") {
        stop();
        const cell = this.cells[this.editing.row]![this.editing.column]!;
        this.stopEditing(cell, cellAt(this.model, row, column)?.text ?? "");
        this.select(this.focus, false);
      } else if (event.key === "Enter" && !event.shiftKey) {
        stop();
        this.commit({ row: row + 1, column }, true);
      } else if (event.key === "Tab") {
        stop();
        this.commit(onward(event.shiftKey), !event.shiftKey);
      } else if (event.key === "ArrowUp" || event.key === "ArrowDown") {
        stop();
        this.commit({
          row: event.key === "ArrowUp" ? Math.max(0, row - 1) : Math.min(last, row + 1),
          column,
        });
      } else event.stopPropagation();
      return;
    }
    const moves: Record<string, Cell> = {
      ArrowUp: { row: row - 1, column },
      ArrowDown: { row: row + 1, column },
      ArrowLeft: { row, column: column - 1 },
      ArrowRight: { row, column: column + 1 },
    };
    if (moves[event.key]) {
      stop();
      this.select(moves[event.key]!, event.shiftKey);
    } else if (event.key === "Enter" || event.key === "F2") {
      stop();
      this.startEdit(null);
    } else if (event.key === "Tab") {
      stop();
      const next = onward(event.shiftKey);
      if (!event.shiftKey && next.row > last) this.write(addRow(this.model), next);
      else this.select(next, false);
    } else if (event.key === "Delete" || event.key === "Backspace") {
      stop();
      this.clearSelection();
    } else if (
      event.key.length === 1 ||
      (event.key.length === 2 && /\p{Extended_Pictographic}|[\uD800-\uDBFF]/u.test(event.key))
    ) {
      stop();
      this.startEdit(event.key);
    } else if (event.key === "Escape") {
      stop();
      this.view.focus();
    }
  }

  private clearSelection() {
    const { rows, columns } = this.selectedRange();
    const width = columnCount(this.model);
    if (rows[0] >= 1 && columns[0] === 0 && columns[1] === width - 1) {
      const drop = Array.from({ length: rows[1] - rows[0] + 1 }, (_, i) => rows[0] + i);
      this.write(deleteRows(this.model, drop), {
        row: Math.min(rows[0], this.rowCount() - 1 - drop.length) || 1,
        column: 0,
      });
      return;
    }
    let model = this.model;
    for (let r = rows[0]; r <= rows[1]; r++)
      for (let c = columns[0]; c <= columns[1]; c++) model = setCellText(model, r, c, "");
    this.write(model, this.focus);
  }
}
