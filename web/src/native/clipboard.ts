// Text the window puts on the clipboard. In the desktop shell it goes through the native side:
// WebKitGTK refuses the page's own clipboard write outside a person's gesture, and a menu
// command reaches the page as an event, not as a gesture.

import type { InvokeNative } from "./invoke";

export interface ClipboardWriterDeps {
  desktop: boolean;
  invoke: InvokeNative;
  /** The page's own write (`navigator.clipboard.writeText`), for browsers. */
  pageWrite(text: string): Promise<void>;
}

/** Resolves once the text is on the clipboard; rejects when it could not be put there. */
export type ClipboardWriter = (text: string) => Promise<void>;

export function createClipboardWriter(deps: ClipboardWriterDeps): ClipboardWriter {
  return async (text) => {
    if (deps.desktop) {
      await deps.invoke("write_clipboard_text", { text });
      return;
    }
    await deps.pageWrite(text);
  };
}
