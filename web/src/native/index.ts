// The native bridge for the pages: every function here is bound to the page's own globals (the
// injected bridge, navigator, storage, the browser's prompts and timers). The factories they
// come from take those as arguments, which is how the tests drive them.

import { systemClock } from "./clock";
import { createDialogs, type BrowserPrompts } from "./dialogs";
import { createEmitToAll, createListenNative } from "./events";
import { createInvokeNative, createInvokePlugin } from "./invoke";
import { createLegacyVaultPath } from "./legacy-vault";
import { openFileRequest as openFileRequestWith } from "./open-requests";
import { openOutsideFile as openOutsideFileWith } from "./outside-file";
import { globalPageScope } from "./page-scope";
import { createPlatformProbe } from "./platform";
import { mountShellSession as mountShellSessionWith, type ShellSession } from "./shell-session";
import type { OpenRequestHost, OutsideFileHost, ShellHost } from "./shell-host";
import { createQuickNoteShortcuts } from "./shortcut";
import { createVaultClient } from "./vault-client";
import type { KeyValueStorage } from "../base/storage";

export type * from "./commands";
export { MENU_IDS, MENU_ID_PREFIXES, MENU_PREFIXED_IDS } from "./commands.generated";
/** A menu id the native menu hands to the pages by name. */
export type MenuId = (typeof import("./commands.generated").MENU_IDS)[number];
export type MenuIdPrefix = (typeof import("./commands.generated").MENU_ID_PREFIXES)[number];
export type { Platform } from "./platform";
export type { FolderRootRef, OpenRequestHost, OutsideFileHost, ShellHost } from "./shell-host";
export type { ShellSession } from "./shell-session";
export type { StartOutcome } from "./window-start";
export type { VaultFiles, StopWatching } from "./vault-client";
export { byteArray } from "./bytes";
export { kFoldersDesktopOnlyText } from "./vault-client";
export { kShortcutsDesktopOnlyText } from "./shortcut";
export { kNotOpenableAsTextText } from "./outside-file";
export { destroyWindow, installCaptureCloseHook } from "./capture-close";
export { createClipboardWriter } from "./clipboard";
export { systemClock } from "./clock";
export type { Clock } from "./clock";
export { createDialogs } from "./dialogs";
export { createListenNative } from "./events";
export type { ListenNative } from "./events";
export { createInvokeNative, createInvokePlugin } from "./invoke";
export type { InvokeNative, InvokePlugin } from "./invoke";
export { kLegacyVaultKey } from "./legacy-vault";
export { globalPageScope } from "./page-scope";
export { isPhoneUserAgent } from "./platform";
export type { SaveDialogOptions, UpdateProgressEvent } from "./plugin-commands";
export { isMainWindowLabel } from "./shell-session";
export { createVaultClient } from "./vault-client";
export type { VaultClient } from "./vault-client";

const scope = globalPageScope();
const getBridge = () => scope.bridge();

export const { detectPlatform, isDesktop, isMobile, isNativeShell } = createPlatformProbe(scope);

/** The label of this page's window (`main`, `main-1`, `capture`), empty outside the shell. */
export const windowLabel = (): string => getBridge()?.windowLabel ?? "";

export const invokeNative = createInvokeNative(getBridge);
export const invokePlugin = createInvokePlugin(getBridge);
export const listenNative = createListenNative(getBridge);
export const emitToAll = createEmitToAll(invokePlugin);

const vault = createVaultClient({
  invoke: invokeNative,
  listen: listenNative,
  platform: detectPlatform,
});
export const {
  vaultList,
  vaultRead,
  vaultReadBytes,
  vaultWrite,
  vaultNew,
  vaultRename,
  vaultDelete,
  vaultSearch,
  vaultMove,
  vaultCanonicalPath,
  vaultOpen,
  vaultReveal,
  vaultGitStatus,
  vaultIgnoredPaths,
  watchVault,
} = vault;

export const { getQuickNoteShortcut, setQuickNoteShortcut, openQuickNote } =
  createQuickNoteShortcuts(invokeNative, detectPlatform);

export const { getVaultPath, setVaultPath } = createLegacyVaultPath(
  () => (globalThis as { localStorage?: KeyValueStorage }).localStorage as KeyValueStorage,
);

export const { confirmPrompt, messagePrompt, pickVaultDialog, saveFileDialog } = createDialogs({
  invokePlugin,
  isNativeShell,
  browser: () => {
    const g = globalThis as Partial<BrowserPrompts>;
    if (typeof g.confirm !== "function" || typeof g.alert !== "function") return undefined;
    return { confirm: (question) => g.confirm!(question), alert: (text) => g.alert!(text) };
  },
});

/** Opens a file handed over from outside this window (see `openOutsideFile` in outside-file.ts). */
export const openOutsideFile = (path: string, host: OutsideFileHost) =>
  openOutsideFileWith(path, { host, vault, messagePrompt });

/** Opens the path in this window when one of its roots holds it, else in a new main window. */
export const openFileRequest = (path: string, host: OpenRequestHost) =>
  openFileRequestWith(path, { platform: detectPlatform, host, invoke: invokeNative });

/** Starts the native side of the mounted application shell of this window. */
export const mountShellSession = (host: ShellHost): ShellSession =>
  mountShellSessionWith({
    platform: detectPlatform,
    windowLabel: windowLabel(),
    invoke: invokeNative,
    invokePlugin,
    listen: listenNative,
    emit: emitToAll,
    clock: systemClock,
    vault,
    messagePrompt,
    host,
  });
export type { VaultChangedEvent } from "./commands";
