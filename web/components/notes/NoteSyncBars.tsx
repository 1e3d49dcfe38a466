"use client";

// The bars of the open account note's sync (a refused write, an edit waiting for review, a
// recovery): their texts and actions come from the window's `NoteSyncBars`.

import type { NoteSyncBarsView } from "@/src/window";
import type { NoteBarActionId } from "@/src/sync";

export function NoteSyncBars({
  view,
  onRun,
}: {
  view: NoteSyncBarsView;
  onRun(action: NoteBarActionId): void;
}) {
  if (view.bars.length === 0) return null;
  return (
    <>
      {view.bars.map((bar) => (
        <div key={bar.kind} role={bar.role} className="conflict-bar note-sync-bar">
          <span>
            {bar.text}
            {bar.detail !== undefined && <small className="note-sync-detail">{bar.detail}</small>}
          </span>
          {bar.actions.map((action) => (
            <button
              key={action.id}
              type="button"
              disabled={view.busy !== null}
              onClick={() => onRun(action.id)}
            >
              {view.busy === action.id && action.busyLabel ? action.busyLabel : action.label}
            </button>
          ))}
        </div>
      ))}
    </>
  );
}
