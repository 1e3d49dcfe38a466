// Pressing the primary button on a rendered code, diagram or hidden block: the cursor goes to
// the pressed point, which reveals the block as text, and once the pointer has moved 4 pixels
// the selection follows the drag.

import { EditorSelection } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";

const kDragStartPx = 4;

/** `positionOf` answers the document position the press lands on. */
export function pressPlacesCursor(
  dom: HTMLElement,
  view: EditorView,
  positionOf: (event: MouseEvent) => number | null,
) {
  dom.addEventListener("mousedown", (event) => {
    if (event.button !== 0) return;
    const target = event.target as HTMLElement | null;
    if (target?.closest("button, select, a")) return;
    const anchor = positionOf(event);
    if (anchor === null) return;
    event.preventDefault();
    view.dispatch({ selection: EditorSelection.cursor(anchor) });
    view.focus();
    const startX = event.clientX;
    const startY = event.clientY;
    let dragging = false;
    const move = (e: MouseEvent) => {
      if (!dragging && Math.hypot(e.clientX - startX, e.clientY - startY) < kDragStartPx) return;
      dragging = true;
      const head = view.posAtCoords({ x: e.clientX, y: e.clientY }, false);
      view.dispatch({ selection: EditorSelection.range(anchor, head) });
    };
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  });
}

/** The offset of the character under the pointer within `root`'s text, or null. */
export function textOffsetAt(root: HTMLElement, x: number, y: number): number | null {
  const doc = root.ownerDocument as Document & {
    caretPositionFromPoint?(x: number, y: number): { offsetNode: Node; offset: number } | null;
  };
  let node: Node | null = null;
  let offset = 0;
  const position = doc.caretPositionFromPoint?.(x, y);
  if (position) {
    node = position.offsetNode;
    offset = position.offset;
  } else {
    const range = doc.caretRangeFromPoint?.(x, y);
    if (range) {
      node = range.startContainer;
      offset = range.startOffset;
    }
  }
  if (!node || !root.contains(node)) return null;
  const walker = doc.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  let total = 0;
  for (let text = walker.nextNode(); text; text = walker.nextNode()) {
    if (text === node) return total + offset;
    total += text.textContent?.length ?? 0;
  }
  return null;
}
