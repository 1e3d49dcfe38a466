// Page geometry: the zoom steps, the fit modes, the size of a page's canvas, and which page is
// the current one.

export type FitMode = "width" | "page";

export const kZoomStep = 0.2;
export const kZoomMin = 0.4;
export const kZoomMax = 4;
/** The scroller counts as at least this big, so a hidden or tiny viewer still lays out. */
export const kMinViewport = 240;
/** Backing pixels per CSS pixel never exceed this, whatever the screen's ratio. */
export const kMaxPixelRatio = 2.5;
/** Browsers give up on larger canvases: at most this many backing pixels, and per side. */
export const kMaxCanvasPixels = 2 ** 25;
export const kMaxCanvasSide = 32767;

/** Two decimals, so repeated steps never drift to 0.6000000001. */
const round2 = (value: number) => Math.round(value * 100) / 100;

export function stepZoom(zoom: number, direction: 1 | -1): number {
  return Math.min(kZoomMax, Math.max(kZoomMin, round2(zoom + direction * kZoomStep)));
}

export interface Size {
  width: number;
  height: number;
}

/** The scale that shows a page of `page` size (at scale 1) in the scroller. */
export function fitScale(mode: FitMode, page: Size, scroller: Size, zoom: number): number {
  const w = Math.max(kMinViewport, scroller.width) / page.width;
  const h = Math.max(kMinViewport, scroller.height) / page.height;
  return (mode === "width" ? w : Math.min(w, h)) * zoom;
}

/** A page's box in CSS pixels at a scale. */
export function boxSize(page: Size, scale: number): Size {
  return { width: Math.round(page.width * scale), height: Math.round(page.height * scale) };
}

export interface Backing extends Size {
  /** Backing pixels per CSS pixel. */
  ratio: number;
}

/**
 * The backing size of a page canvas shown at `css` size: the screen's pixel ratio (at most 2.5),
 * lowered so the canvas stays within the browser's limits. Only sharpness is lost; the CSS size,
 * and so the strokes, stay as they are.
 */
export function canvasBacking(css: Size, devicePixelRatio: number): Backing {
  const cssW = Math.max(1, css.width);
  const cssH = Math.max(1, css.height);
  let ratio = Math.min(kMaxPixelRatio, devicePixelRatio > 0 ? devicePixelRatio : 1);
  ratio = Math.min(
    ratio,
    Math.sqrt(kMaxCanvasPixels / (cssW * cssH)),
    kMaxCanvasSide / cssW,
    kMaxCanvasSide / cssH,
  );
  return {
    ratio,
    width: Math.max(1, Math.floor(cssW * ratio)),
    height: Math.max(1, Math.floor(cssH * ratio)),
  };
}

/**
 * The current page (from 1): the last page whose top lies at or above the scroll position plus a
 * third of the scroller's height. `tops` are the pages' offsets in the scrolled column, in order.
 */
export function currentPage(
  tops: readonly number[],
  scrollTop: number,
  viewportHeight: number,
): number {
  const line = scrollTop + viewportHeight / 3;
  let current = 1;
  for (let i = 0; i < tops.length; i++) {
    if (tops[i]! <= line) current = i + 1;
    else break;
  }
  return current;
}

/** The page pill's text; a one-page document shows none. */
export function pagePill(current: number, count: number): string | null {
  return count > 1 ? `${current} / ${count}` : null;
}
