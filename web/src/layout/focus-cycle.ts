// Focus cycling inside a panel that holds the keyboard (the sidebar over a narrow window): Tab
// and Shift+Tab step through the panel's own controls and wrap at either end, and from outside
// the panel they enter it at the first (or, going back, the last) control.

/** The index to focus among `count` controls, from `at` (-1 when focus is outside); null when there are none. */
export function cycledFocus(count: number, at: number, backwards: boolean): number | null {
  if (count <= 0) return null;
  if (at < 0 || at >= count) return backwards ? count - 1 : 0;
  return (at + (backwards ? -1 : 1) + count) % count;
}

/** What the keyboard can reach inside a panel: enabled controls and anything with a tab stop. */
export const kFocusableSelector = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]",
  "[contenteditable=''], [contenteditable='true']",
].join(", ");
