"use client";

import { useEffect } from "react";
import { canDismiss, kUpdateTexts as T, type UpdateDialogState } from "@/src/layout/update-check";

interface UpdateDialogProps {
  state: UpdateDialogState;
  onClose(): void;
  onInstall(): void;
  onRestart(): void;
  onDownload(): void;
}

export function UpdateDialog({
  state,
  onClose,
  onInstall,
  onRestart,
  onDownload,
}: UpdateDialogProps) {
  useEffect(() => {
    if (!canDismiss(state)) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      onClose();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [state, onClose]);
  if (state.phase === "closed") return null;
  return (
    <div className="dialog-scrim" onClick={() => canDismiss(state) && onClose()}>
      <div
        className="update-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="update-title"
        onClick={(e) => e.stopPropagation()}
      >
        {state.phase === "available" && (
          <>
            <h2 id="update-title">{T.availableTitle}</h2>
            <p>{T.available(state.version)}</p>
            {state.notes && <pre className="update-notes">{state.notes}</pre>}
            <button type="button" onClick={onClose}>
              {T.later}
            </button>
            <button type="button" onClick={onInstall}>
              {T.install}
            </button>
          </>
        )}
        {state.phase === "downloading" && (
          <>
            <h2 id="update-title">{T.downloadingTitle}</h2>
            <p>{T.downloading(state.version)}</p>
            <progress max={100} value={state.percent} />
            <span>{state.percent}%</span>
          </>
        )}
        {state.phase === "ready" && (
          <>
            <h2 id="update-title">{T.readyTitle}</h2>
            <p>{T.ready(state.version)}</p>
            <button type="button" onClick={onClose}>
              {T.later}
            </button>
            <button type="button" onClick={onRestart}>
              {T.restart}
            </button>
          </>
        )}
        {state.phase === "error" && (
          <>
            <h2 id="update-title">{T.errorTitle}</h2>
            <p>{T.error}</p>
            <button type="button" onClick={onClose}>
              {T.close}
            </button>
            <button type="button" onClick={onDownload}>
              {T.download}
            </button>
          </>
        )}
      </div>
    </div>
  );
}
