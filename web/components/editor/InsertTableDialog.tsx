"use client";

import { useEffect, useRef, useState } from "react";
import { clampTableSize, kTableLimits, kTableTexts } from "@/src/editor/table";

// The values stay for the page's life, whichever surface opens the dialog next.
const remembered = {
  columns: String(kTableLimits.columns.initial),
  rows: String(kTableLimits.rows.initial),
};

interface InsertTableDialogProps {
  onInsert(columns: number, rows: number): void;
  onClose(): void;
}

/** "Insert Table": columns 1–12 and rows 2–60 (header included), clamped as typed. */
export function InsertTableDialog({ onInsert, onClose }: InsertTableDialogProps) {
  const [columns, setColumns] = useState(remembered.columns);
  const [rows, setRows] = useState(remembered.rows);
  const first = useRef<HTMLInputElement>(null);

  useEffect(() => {
    first.current?.focus();
    first.current?.select();
  }, []);

  const clampBoth = () => {
    const c = clampTableSize(columns, kTableLimits.columns);
    const r = clampTableSize(rows, kTableLimits.rows);
    remembered.columns = String(c);
    remembered.rows = String(r);
    return { c, r };
  };
  const submit = () => {
    const { c, r } = clampBoth();
    onInsert(c, r);
  };

  return (
    <div
      className="dialog-backdrop"
      onMouseDown={(event) => event.target === event.currentTarget && onClose()}
    >
      <form
        role="dialog"
        aria-modal="true"
        aria-labelledby="insert-table-title"
        className="insert-table-dialog"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
        onKeyDown={(event) => {
          if (event.key === "Escape") {
            event.preventDefault();
            onClose();
          }
        }}
      >
        <h2 id="insert-table-title">{kTableTexts.title}</h2>
        <label>
          {kTableTexts.columns}
          <input
            ref={first}
            type="text"
            inputMode="numeric"
            value={columns}
            onChange={(event) => setColumns(event.target.value)}
            onBlur={() => setColumns(String(clampTableSize(columns, kTableLimits.columns)))}
          />
        </label>
        <label>
          {kTableTexts.rows}
          <input
            type="text"
            inputMode="numeric"
            value={rows}
            onChange={(event) => setRows(event.target.value)}
            onBlur={() => setRows(String(clampTableSize(rows, kTableLimits.rows)))}
          />
        </label>
        <div className="dialog-buttons">
          <button type="button" onClick={onClose}>
            {kTableTexts.cancel}
          </button>
          <button type="submit">{kTableTexts.ok}</button>
        </div>
      </form>
    </div>
  );
}
