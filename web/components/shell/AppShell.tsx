"use client";

import { useEffect, useState } from "react";
import { exposeDocModel } from "@/src/docmodel/page-hook";
import { detectPlatform, mountShellSession, windowLabel, type Platform, type StartOutcome } from "@/src/native";
import { placeholderHost } from "./placeholder-host";

interface ShellState {
  platform: Platform;
  label: string;
  start: StartOutcome | "starting";
}

/**
 * The application shell of a window. For now it only runs the window's native session (event
 * subscriptions and the opened-file hand-off) and shows where it runs.
 */
export function AppShell({ hidden = false }: { hidden?: boolean }) {
  const [state, setState] = useState<ShellState | null>(null);

  useEffect(() => {
    exposeDocModel(window);
    const platform = detectPlatform();
    const label = windowLabel();
    setState({ platform, label, start: "starting" });
    const session = mountShellSession(placeholderHost());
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
      <h1>Orvane</h1>
    </main>
  );
}
