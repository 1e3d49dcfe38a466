// When the viewer's bars show: they hide a while after the last activity (never while drawing),
// and a tap on the pages toggles them.

export const kChromeHideMs = 2600;
export const kTapMaxMove = 6;
export const kTapMaxScroll = 2;

export interface PointerMark {
  x: number;
  y: number;
  scrollTop: number;
}

/**
 * Whether a pointer down and up on the pages were a tap: they lie less than 6 pixels apart and
 * the pages scrolled by at most 2 pixels. A pen or mouse that was drawing never taps.
 */
export function isTap(
  down: PointerMark,
  up: PointerMark,
  pointerType: string,
  drawing: boolean,
): boolean {
  if (drawing && (pointerType === "pen" || pointerType === "mouse")) return false;
  return (
    Math.hypot(up.x - down.x, up.y - down.y) < kTapMaxMove &&
    Math.abs(up.scrollTop - down.scrollTop) <= kTapMaxScroll
  );
}
