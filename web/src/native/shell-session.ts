// The native side of a mounted application shell: its event subscriptions and the opened-file
// hand-off at start. One session per mounted shell, desktop only; `dispose` ends everything.

import type { Clock } from "./clock";
import { SubscriptionSet, type EmitToAll, type ListenNative } from "./events";
import type { InvokeNative, InvokePlugin } from "./invoke";
import { mountCaptureTake } from "./capture-take";
import { createOpenRequestCoordinator, openFileRequest } from "./open-requests";
import { openOutsideFile } from "./outside-file";
import type { Platform } from "./platform";
import type { ShellHost } from "./shell-host";
import type { VaultClient } from "./vault-client";
import { takeOpenedFileAtStart, type StartOutcome } from "./window-start";

export interface ShellSessionDeps {
  platform: () => Platform;
  windowLabel: string;
  invoke: InvokeNative;
  invokePlugin: InvokePlugin;
  listen: ListenNative;
  emit: EmitToAll;
  clock: Clock;
  vault: Pick<VaultClient, "vaultCanonicalPath">;
  messagePrompt(text: string): Promise<void>;
  host: ShellHost;
  /** Whether the page shows the capture route (its hidden shell never acts on menu commands). */
  onCaptureRoute?: () => boolean;
}

/** Main windows: `main`, and `main-` with a number. Only they act on menu commands and page keys. */
const kCaptureRoute = /^\/app\/capture(\.html)?\/?$/;

export const isMainWindowLabel = (label: string | null): boolean =>
  label !== null && /^main(-\d+)?$/.test(label);

export interface ShellSession {
  /** How the window's start goes on: "opened" when a handed-over file was opened. */
  readonly start: Promise<StartOutcome>;
  /** Resolves once every subscription is in place (or has failed and been logged). */
  readonly subscribed: Promise<void>;
  dispose(): void;
}

export function mountShellSession(deps: ShellSessionDeps): ShellSession {
  const { windowLabel, invoke, invokePlugin, listen, host } = deps;
  if (deps.platform() !== "desktop") {
    return { start: Promise.resolve("normal"), subscribed: Promise.resolve(), dispose() {} };
  }

  const onCaptureRoute =
    deps.onCaptureRoute ?? (() => kCaptureRoute.test(globalThis.location?.pathname ?? ""));
  const requests = createOpenRequestCoordinator({
    windowLabel,
    host,
    clock: deps.clock,
    emit: deps.emit,
    openFileRequest: (path) => openFileRequest(path, { platform: deps.platform, host, invoke }),
  });

  const onMenu = async (id: unknown) => {
    if (typeof id !== "string") return;
    // The capture window's hidden shell hears the menu too, and must not act on it.
    if (!isMainWindowLabel(windowLabel) || onCaptureRoute()) return;
    // Every window hears every menu command; only the focused one acts on it.
    const focused = await invokePlugin("plugin:window|is_focused", { label: windowLabel }).catch(
      () => false,
    );
    if (focused === true) host.runMenuCommand(id);
  };

  // The window `main` takes captured notes once its note list has loaded.
  const captures = windowLabel === "main" ? mountCaptureTake({ invoke, listen, host }) : null;

  const subscriptions = new SubscriptionSet();
  const subscribe = (subscribing: Promise<() => void>, name: string) =>
    subscriptions
      .add(subscribing)
      .catch((error) => console.warn(`[shell] could not listen to ${name}:`, error));

  const subscribed = Promise.all([
    subscribe(
      listen("orvane4:menu", (event) => void onMenu(event.payload)),
      "orvane4:menu",
    ),
    // The capture window's hidden shell neither hears nor claims a file meant for a main window.
    ...(windowLabel === "capture"
      ? []
      : [
          subscribe(
            listen("orvane4:open-file", (event) => requests.onOpenFile(event.payload)),
            "orvane4:open-file",
          ),
          subscribe(
            listen("orvane4:open-claimed", (event) => requests.onOpenClaimed(event.payload)),
            "orvane4:open-claimed",
          ),
        ]),
  ]).then(() => undefined);

  const start = takeOpenedFileAtStart({
    invoke,
    clock: deps.clock,
    windowLabel,
    openOutsideFile: (path) =>
      openOutsideFile(path, { host, vault: deps.vault, messagePrompt: deps.messagePrompt }),
  });

  return {
    start,
    subscribed,
    dispose() {
      subscriptions.close();
      requests.dispose();
      captures?.dispose();
    },
  };
}
