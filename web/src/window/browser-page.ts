// The window's page bound to the browser's own: `window`, `document`, storage, media queries,
// the selection, history, the clipboard and User Timing. The theme is the layout's (it styles the
// document), handed in.

import type { WindowPage } from "./create-window";

const kTextFields =
  "input, textarea, select, [contenteditable=''], [contenteditable='true'], .cm-editor";

export function browserPage(theme: WindowPage["theme"]): WindowPage {
  return {
    target: window,
    document,
    href: () => window.location.href,
    storage: () => {
      try {
        return window.localStorage;
      } catch {
        return null;
      }
    },
    media: (query) => window.matchMedia?.(query) ?? null,
    selectionText: () => window.getSelection()?.toString() ?? "",
    inTextField: (target) => target instanceof HTMLElement && target.closest(kTextFields) !== null,
    mac: typeof navigator !== "undefined" && /Mac/.test(navigator.platform),
    history: (direction) =>
      direction === "back" ? window.history.back() : window.history.forward(),
    openWindow: (url) => window.open(url, "_blank", "noopener"),
    pageClipboard: (text) => navigator.clipboard.writeText(text),
    theme,
    mark: (name, options) => void performance.mark(name, options),
    now: () => performance.now(),
    setTimeout: (run, ms) => window.setTimeout(run, ms),
    clearTimeout: (handle) => window.clearTimeout(handle as number),
  };
}
