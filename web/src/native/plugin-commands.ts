// The plugin commands the pages call, with their arguments and answers. The native plugins
// implement exactly these shapes; a window may call them only where its capability grants them
// (main windows get the dialogs, every window the events and the window queries).

export type DialogKind = "info" | "warning" | "error";

/**
 * The buttons of a message dialog. The answer names the pressed button: "Ok", "Cancel", "Yes",
 * "No", or the custom label; closing the dialog answers "Cancel" (or "No" for "YesNo").
 */
export type MessageButtons =
  "Ok" | "OkCancel" | "YesNo" | { OkCancelCustom: [ok: string, cancel: string] };

export interface MessageDialogArgs {
  message: string;
  title?: string;
  kind?: DialogKind;
  buttons?: MessageButtons;
}

export interface OpenDialogOptions {
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
}

/** An update the updater found, kept on the native side under `rid` until it is installed. */
export interface UpdateManifest {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  /** The release notes. */
  body: string | null;
  rawJson: unknown;
}

/** The progress of a download, sent to the calling window as the event named by `onEvent`. */
export type UpdateProgressEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export interface DialogFilter {
  name: string;
  /** Extensions without the dot. */
  extensions: string[];
}

export interface SaveDialogOptions {
  title?: string;
  /** A file name, or a full path whose folder the dialog opens in. */
  defaultPath?: string;
  filters?: DialogFilter[];
}

interface PluginCommands {
  /** A native message dialog; with two buttons it is the yes/no confirmation. */
  "plugin:dialog|message": { args: MessageDialogArgs; reply: string };
  /** The file or folder picker: a path, a list of paths, or null on cancel. */
  "plugin:dialog|open": { args: { options: OpenDialogOptions }; reply: string | string[] | null };
  /** The save-as chooser: the chosen path, or null on cancel. */
  "plugin:dialog|save": { args: { options: SaveDialogOptions }; reply: string | null };
  /** Sends an event with a JSON payload to every window, this one included. */
  "plugin:event|emit": { args: { event: string; payload: unknown }; reply: null };
  /** Whether the window with that label has the input focus. */
  "plugin:window|is_focused": { args: { label: string }; reply: boolean };
  /**
   * Registers this page for a window event the native side holds back for it; only
   * `window:close-requested` needs it (the window then stays open until the page closes it).
   */
  "plugin:event|listen": { args: { event: string }; reply: number };
  "plugin:event|unlisten": { args: { event: string; eventId: number }; reply: null };
  /** Closes the calling window (a page that listens to its close requests hears one instead). */
  "plugin:window|close": { args: Record<string, never>; reply: null };
  /** Ends the calling window without a close request (granted to the capture window only). */
  "plugin:window|destroy": { args: Record<string, never>; reply: null };
  /** Opens an http, https, mailto or tel address with the desktop's handler. */
  "plugin:shell|open": { args: { path: string }; reply: null };
  /** Asks the update endpoint for a newer release: null when there is none. */
  "plugin:updater|check": { args: Record<string, never>; reply: UpdateManifest | null };
  /** Downloads, verifies and installs the release a check found; progress goes to `onEvent`. */
  "plugin:updater|download_and_install": { args: { rid: number; onEvent?: string }; reply: null };
  /** Starts the application again (after an update). */
  "plugin:process|restart": { args: Record<string, never>; reply: null };
}

export type PluginCommand = keyof PluginCommands;
export type PluginArgs<K extends PluginCommand> = PluginCommands[K]["args"];
export type PluginReply<K extends PluginCommand> = PluginCommands[K]["reply"];
