// File-open requests among windows. Every desktop window hears `orvane4:open-file`; a window
// whose current folder holds the path claims it at once and tells the others, and the window
// `main` takes the unclaimed rest after a short wait.

import type { Clock } from "./clock";
import type { EmitToAll } from "./events";
import type { InvokeNative } from "./invoke";
import type { Platform } from "./platform";
import type { OpenRequestHost } from "./shell-host";

/** How long a claim from another window holds. */
export const kClaimLifeMs = 1500;
/** How long `main` waits for a claim; longer than a claiming window needs to send one. */
export const kMainClaimWaitMs = 200;

const slashes = (path: string) => path.replace(/\\/g, "/");

export interface OpenFileRequestDeps {
  platform: () => Platform;
  host: OpenRequestHost;
  invoke: InvokeNative;
}

/** Opens the path in this window when one of its roots holds it, else in a new main window. */
export async function openFileRequest(
  path: string,
  { platform, host, invoke }: OpenFileRequestDeps,
): Promise<void> {
  if (platform() === "mobile") return;
  // A macOS temporary path may arrive with or without its /private prefix.
  const comparable = (text: string) => slashes(text).replace(/^\/private(?=\/var\/)/, "");
  const wanted = comparable(path);
  for (const root of host.roots()) {
    const prefix = `${comparable(root.path)}/`;
    if (!wanted.startsWith(prefix)) continue;
    await host.openNoteInNewTab(root, wanted.slice(prefix.length));
    host.closeSidebar();
    try {
      await invoke("focus_window_now");
    } catch {
      // The note is open; failing to raise the window is not worth a message.
    }
    return;
  }
  await invoke("open_in_new_window", { path });
}

export interface OpenRequestDeps {
  windowLabel: string;
  host: OpenRequestHost;
  clock: Clock;
  emit: EmitToAll;
  /** `openFileRequest` bound to this window. */
  openFileRequest(path: string): Promise<void>;
}

export interface OpenRequestCoordinator {
  onOpenClaimed(payload: unknown): void;
  onOpenFile(payload: unknown): void;
  /** Cancels pending waits and claim expiries. */
  dispose(): void;
}

export function createOpenRequestCoordinator(deps: OpenRequestDeps): OpenRequestCoordinator {
  const { windowLabel, host, clock, emit } = deps;
  // A count per path, so a repeated claim does not expire with the first one.
  const claims = new Map<string, number>();
  const cancels = new Set<() => void>();
  let disposed = false;

  const later = (ms: number, action: () => void) => {
    const cancel = clock.after(ms, () => {
      cancels.delete(cancel);
      action();
    });
    cancels.add(cancel);
  };

  const handle = (path: string) => {
    deps
      .openFileRequest(path)
      .catch((error) => console.warn("[open-file] could not open", path, error));
  };

  return {
    onOpenClaimed(payload) {
      if (disposed || typeof payload !== "string") return;
      claims.set(payload, (claims.get(payload) ?? 0) + 1);
      later(kClaimLifeMs, () => {
        const left = (claims.get(payload) ?? 1) - 1;
        if (left > 0) claims.set(payload, left);
        else claims.delete(payload);
      });
    },
    onOpenFile(payload) {
      if (disposed || typeof payload !== "string") return;
      const path = payload;
      const folder = host.currentFolderPath();
      if (folder && slashes(path).startsWith(`${slashes(folder)}/`)) {
        emit("orvane4:open-claimed", path).catch((error) =>
          console.warn("[open-file] could not claim", path, error),
        );
        handle(path);
        return;
      }
      if (windowLabel !== "main") return;
      later(kMainClaimWaitMs, () => {
        if (!claims.has(path)) handle(path);
      });
    },
    dispose() {
      disposed = true;
      for (const cancel of cancels) cancel();
      cancels.clear();
      claims.clear();
    },
  };
}
