"use client";

import { useEffect, useState } from "react";
import { OpenedPdfView } from "@/components/pdf/OpenedPdfView";
import { detectPlatform, mountShellSession, windowLabel, type Platform, type StartOutcome } from "@/src/native";
import { flushInkSaves, openPdfForViewer, type OpenedPdf } from "@/src/pdf";
import { createPdfOpening } from "@/src/pdf/pdf-opening";
import { placeholderHost } from "./placeholder-host";

interface ShellState {
  platform: Platform;
  label: string;
  start: StartOutcome | "starting";
}

/**
 * The application shell of a window. For now it runs the window's native session (event
 * subscriptions and the opened-file hand-off), shows where it runs, and shows an opened PDF.
 */
export function AppShell({ hidden = false }: { hidden?: boolean }) {
  const [state, setState] = useState<ShellState | null>(null);
  const [pdf, setPdf] = useState<OpenedPdf | null>(null);
  const [status, setStatus] = useState<string | null>(null);

  useEffect(() => {
    const platform = detectPlatform();
    const label = windowLabel();
    setState({ platform, label, start: "starting" });
    const opening = createPdfOpening({
      read: openPdfForViewer,
      flush: flushInkSaves,
      show: (next) => {
        setStatus(null);
        setPdf(next);
      },
      fail: setStatus,
    });
    const session = mountShellSession(
      placeholderHost({
        openPdf: (root, relativePath) => opening.openPdf(root, relativePath),
        runMenuCommand: (id) => void opening.runMenuCommand(id),
      }),
    );
    let live = true;
    void session.start.then((start) => {
      if (live) setState({ platform, label, start });
    });
    return () => {
      live = false;
      session.dispose();
    };
  }, []);

  return (
    <main
      className="app-shell"
      hidden={hidden}
      data-platform={state?.platform}
      data-window={state?.label}
      data-start={state?.start}
    >
      <h1 className="app-chrome">Orvane</h1>
      {status ? <p role="status">{status}</p> : null}
      {pdf ? <OpenedPdfView pdf={pdf} onClose={() => setPdf(null)} /> : null}
    </main>
  );
}
