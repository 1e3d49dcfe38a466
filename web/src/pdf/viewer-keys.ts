// The viewer's keys. They are read on the window before the shell's own Escape handling, so the
// viewer's Escape chain (stop drawing, leave full screen, close) runs first.

import type { ViewerAction, ViewerState } from "./viewer-state";

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
}

export type ViewerKeyAction = ViewerAction | { type: "close" };

/** What Escape does now. */
export function escapeAction(state: Pick<ViewerState, "drawing" | "immersive">): ViewerKeyAction {
  if (state.drawing) return { type: "stop-drawing" };
  if (state.immersive) return { type: "leave-immersive" };
  return { type: "close" };
}

/**
 * The action of a key, or null when the viewer leaves it alone: with Ctrl, Meta or Alt held,
 * while typing in a field (`inEditable`), or for any other key.
 */
export function viewerKeyAction(
  event: KeyLike,
  inEditable: boolean,
  state: Pick<ViewerState, "drawing" | "immersive">,
): ViewerKeyAction | null {
  if (event.ctrlKey || event.metaKey || event.altKey || inEditable) return null;
  switch (event.key) {
    case "Escape":
      return escapeAction(state);
    case "+":
    case "=":
      return { type: "zoom-in" };
    case "-":
    case "_":
      return { type: "zoom-out" };
    case "0":
      return { type: "zoom-reset" };
    default:
      return null;
  }
}

/** Whether a focused element takes typing: an input, a text area, a select or editable content. */
export function isEditableTarget(
  target: { tagName?: string; isContentEditable?: boolean } | null,
): boolean {
  if (!target) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName?.toUpperCase();
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT";
}
