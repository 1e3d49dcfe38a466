"use client";

import { useEffect, useRef } from "react";
import { noteCountText, type ConnectSheet as SheetState } from "@/src/roots";

interface ConnectSheetProps {
  sheet: SheetState;
  onSync(on: boolean): void;
  onCancel(): void;
  onConnect(): void;
}

/** The modal sheet between picking a folder and connecting it. */
export function ConnectSheet({ sheet, onSync, onCancel, onConnect }: ConnectSheetProps) {
  const connect = useRef<HTMLButtonElement>(null);
  const { busy } = sheet;

  useEffect(() => connect.current?.focus(), []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      // While connecting Escape does nothing.
      if (!busy) onCancel();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [busy, onCancel]);

  return (
    <div className="connect-backdrop">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="connect-sheet-title"
        className="connect-sheet"
      >
        <header>
          <h2 id="connect-sheet-title">{sheet.name}</h2>
          <button type="button" aria-label="Close" disabled={busy} onClick={onCancel}>
            ×
          </button>
        </header>
        <p className="connect-count">{noteCountText(sheet.count)}</p>
        <label className="connect-sync">
          <input
            type="checkbox"
            role="switch"
            checked={sheet.sync}
            disabled={busy}
            onChange={(event) => onSync(event.target.checked)}
          />
          Sync
        </label>
        {sheet.error !== null && (
          <p role="alert" className="note-roots-error">
            {sheet.error}
          </p>
        )}
        <footer>
          <button type="button" disabled={busy} onClick={onCancel}>
            Cancel
          </button>
          <button ref={connect} type="button" disabled={busy} onClick={onConnect}>
            {busy ? "Connecting" : "Connect"}
          </button>
        </footer>
      </div>
    </div>
  );
}
