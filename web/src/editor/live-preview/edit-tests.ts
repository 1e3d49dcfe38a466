// The two questions live preview asks before it hides markup. Inline markup shows while the
// cursor "edits" it: the editor has the focus, the mouse button is not held in it (a drag in
// progress would otherwise flicker the marks open and shut), and an empty selection's cursor lies
// within the range, ends included. Rendered blocks use the stricter anchor test, so a selection
// that merely passes over a block does not open it.

import type { EditorState } from "@codemirror/state";

/** The view's side of the edit test, which a state does not carry. */
export interface EditContext {
  focused: boolean;
  mouseDown: boolean;
}

export function cursorEdits(
  state: EditorState,
  context: EditContext,
  from: number,
  to: number,
): boolean {
  if (!context.focused || context.mouseDown) return false;
  return state.selection.ranges.some(
    (range) => range.empty && range.head >= from && range.head <= to,
  );
}

/** Whether some selection's anchor lies inside from..to (ends included). */
export function anchorInside(state: EditorState, from: number, to: number): boolean {
  return state.selection.ranges.some((range) => range.anchor >= from && range.anchor <= to);
}
