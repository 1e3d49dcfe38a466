"use client";

import { useEffect, useSyncExternalStore } from "react";
import "./export.css";
import { ExportDialog } from "./ExportDialog";
import { StatusLine } from "./StatusLine";
import type { ExportSurface as Surface } from "@/src/window";

const kNoteSurfaceScopes = ["note", "everything"] as const;

/** The status line, the export dialog and the page's own export shortcuts of one window. */
export function ExportSurface({ surface, desktop }: { surface: Surface; desktop: boolean }) {
  const dialog = useSyncExternalStore(surface.subscribe, surface.dialog, surface.dialog);
  const busy = useSyncExternalStore(surface.subscribe, surface.busy, surface.busy);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => surface.commands.onKeyDown(event);
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [surface]);

  return (
    <>
      <div className="status-bar" aria-busy={busy}>
        <StatusLine store={surface.status} />
      </div>
      {dialog.open && (
        <ExportDialog
          desktop={desktop}
          scopes={kNoteSurfaceScopes}
          preset={dialog.preset}
          account={surface.window.account}
          attachmentsAvailable={surface.window.attachments !== null}
          run={surface.run}
          onClose={surface.closeDialog}
        />
      )}
    </>
  );
}
