// The page's prompts as native dialogs. A yes/no question waits for the user, and the caller
// goes on only on yes; closing the dialog counts as no. In a plain browser the browser's own
// prompts stand in.

import type { InvokePlugin } from "./invoke";
import type { DialogKind, MessageButtons, SaveDialogOptions } from "./plugin-commands";

export const kVaultPickerTitle = "Choose your Orvane vault folder";

export interface ConfirmOptions {
  title?: string;
  kind?: DialogKind;
  /** Labels of the two buttons; without them the dialog asks Yes / No. */
  okLabel?: string;
  cancelLabel?: string;
}

export interface MessageOptions {
  title?: string;
  kind?: DialogKind;
}

/** The browser's prompts, for pages outside the shell. */
export interface BrowserPrompts {
  confirm(question: string): boolean;
  alert(text: string): void;
}

export interface Dialogs {
  confirmPrompt(question: string, options?: ConfirmOptions): Promise<boolean>;
  messagePrompt(text: string, options?: MessageOptions): Promise<void>;
  /** The chosen vault folder, or null on cancel and outside the shell. */
  pickVaultDialog(): Promise<string | null>;
  /** The path chosen in the native save dialog, or null on cancel and outside the shell. */
  saveFileDialog(options: SaveDialogOptions): Promise<string | null>;
}

export interface DialogDeps {
  invokePlugin: InvokePlugin;
  isNativeShell: () => boolean;
  browser: () => BrowserPrompts | undefined;
}

export function createDialogs({ invokePlugin, isNativeShell, browser }: DialogDeps): Dialogs {
  return {
    async confirmPrompt(question, options = {}) {
      if (!isNativeShell()) return browser()?.confirm(question) ?? false;
      const custom = options.okLabel !== undefined || options.cancelLabel !== undefined;
      const okLabel = options.okLabel ?? "Yes";
      const buttons: MessageButtons = custom
        ? { OkCancelCustom: [okLabel, options.cancelLabel ?? "Cancel"] }
        : "YesNo";
      const answer = await invokePlugin("plugin:dialog|message", {
        message: question,
        title: options.title,
        kind: options.kind ?? "info",
        buttons,
      });
      return custom ? answer === okLabel : answer === "Yes";
    },
    async messagePrompt(text, options = {}) {
      if (!isNativeShell()) {
        browser()?.alert(text);
        return;
      }
      await invokePlugin("plugin:dialog|message", {
        message: text,
        title: options.title,
        kind: options.kind ?? "info",
        buttons: "Ok",
      });
    },
    async pickVaultDialog() {
      if (!isNativeShell()) return null;
      const answer = await invokePlugin("plugin:dialog|open", {
        options: { directory: true, multiple: false, title: kVaultPickerTitle },
      });
      if (typeof answer === "string") return answer;
      if (Array.isArray(answer) && typeof answer[0] === "string") return answer[0];
      return null;
    },
    async saveFileDialog(options) {
      if (!isNativeShell()) return null;
      const answer = await invokePlugin("plugin:dialog|save", { options });
      return typeof answer === "string" && answer !== "" ? answer : null;
    },
  };
}
