"use client";

import { useSyncExternalStore } from "react";
import type { StatusLineStore } from "@/src/window";

/** The one-line status under the editor, with its optional action button. */
export function StatusLine({ store }: { store: StatusLineStore }) {
  const view = useSyncExternalStore(store.subscribe, store.view, () => null);
  return (
    <p className="status-line" role="status" aria-live="polite">
      {view && (
        <>
          {view.text}
          {view.action && (
            <>
              {" "}
              <button type="button" onClick={view.action.run}>
                {view.action.label}
              </button>
            </>
          )}
          {view.after && <> {view.after}</>}
        </>
      )}
    </p>
  );
}
