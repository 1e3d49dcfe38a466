// The update check and its dialog. A check asks the updater plugin; a silent check (window
// `main`, four seconds after the shell starts) opens the dialog only for an update, the menu's
// check also says when there is none or the check failed. Installing downloads through the
// plugin, whose progress events arrive under one event name; the percentage never reads 100
// before the finished event, even when the bytes received reach the announced length.

import type { InvokePlugin, ListenNative, UpdateProgressEvent } from "../native";

export const kUpdateProgressEvent = "orvane4:update-progress";
export const kSilentCheckDelayMs = 4_000;

export const kUpdateTexts = {
  latest: "You're on the latest version.",
  checkFailed: "Couldn't check for updates — try again later.",
  availableTitle: "Update available",
  available: (version: string) => `Orvane ${version} is ready to install.`,
  later: "Later",
  install: "Install",
  downloadingTitle: "Updating…",
  downloading: (version: string) => `Downloading Orvane ${version}.`,
  readyTitle: "Ready to restart",
  ready: (version: string) => `Orvane ${version} is installed. Restart to finish.`,
  restart: "Restart now",
  errorTitle: "Update failed",
  error: "Something went wrong. You can download the latest version from the website.",
  close: "Close",
  download: "Download",
} as const;

export type CheckResult =
  | { kind: "none" }
  | { kind: "error" }
  | { kind: "update"; rid: number; version: string; notes: string | null };

export async function checkForUpdate(deps: {
  desktop: boolean;
  invokePlugin: InvokePlugin;
}): Promise<CheckResult> {
  if (!deps.desktop) return { kind: "none" };
  try {
    const found = await deps.invokePlugin("plugin:updater|check", {});
    if (found === null || found === undefined) return { kind: "none" };
    if (typeof found.rid !== "number" || typeof found.version !== "string")
      return { kind: "error" };
    const notes =
      typeof found.body === "string" && found.body.trim() !== "" ? found.body.trim() : null;
    return { kind: "update", rid: found.rid, version: found.version, notes };
  } catch (error) {
    console.warn("[update] the check failed:", error);
    return { kind: "error" };
  }
}

export type UpdateDialogState =
  | { phase: "closed" }
  | { phase: "available"; rid: number; version: string; notes: string | null }
  | { phase: "downloading"; version: string; percent: number }
  | { phase: "ready"; version: string }
  | { phase: "error" };

/** Escape and the scrim close the dialog in every state but downloading. */
export const canDismiss = (state: UpdateDialogState) =>
  state.phase !== "closed" && state.phase !== "downloading";

export interface Progress {
  total: number;
  received: number;
  percent: number;
}

export function progressStep(progress: Progress, event: UpdateProgressEvent): Progress {
  switch (event.event) {
    case "Started":
      return { total: event.data.contentLength ?? 0, received: 0, percent: 0 };
    case "Progress": {
      const received = progress.received + event.data.chunkLength;
      const percent =
        progress.total > 0
          ? Math.min(99, Math.round((received / progress.total) * 100))
          : progress.percent;
      return { ...progress, received, percent };
    }
    case "Finished":
      return { ...progress, percent: 100 };
  }
}

export interface InstallDeps {
  invokePlugin: InvokePlugin;
  listen: ListenNative;
}

/** Downloads and installs; `onPercent` hears every step. Resolves true once installed. */
export async function installUpdate(
  deps: InstallDeps,
  rid: number,
  onPercent: (percent: number) => void,
): Promise<boolean> {
  let progress: Progress = { total: 0, received: 0, percent: 0 };
  let stop: (() => void) | null = null;
  try {
    stop = await deps.listen(kUpdateProgressEvent, (event) => {
      const payload = event.payload;
      if (!payload || typeof payload !== "object") return;
      progress = progressStep(progress, payload);
      onPercent(progress.percent);
    });
    await deps.invokePlugin("plugin:updater|download_and_install", {
      rid,
      onEvent: kUpdateProgressEvent,
    });
    return true;
  } catch (error) {
    console.warn("[update] the install failed:", error);
    return false;
  } finally {
    stop?.();
  }
}

export function relaunchApp(invokePlugin: InvokePlugin): Promise<null> {
  return invokePlugin("plugin:process|restart", {});
}
