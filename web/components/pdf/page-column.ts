// The column of page boxes and the drawing of the pages that are near the visible area. Kept out
// of React: a document has hundreds of pages, and canvases come and go while scrolling.
//
// Every box starts at page 1's size; a box that comes within one and a half screens of the
// visible area gets its own size, a page canvas and an ink canvas on top, and loses both again
// when it leaves that range, so the number of live canvases stays bounded whatever the length.
// Pages are drawn one at a time, the one nearest the middle of the view first: drawing them all
// at once makes each of them, the visible one included, wait for the others.

import type { PDFDocumentProxy, RenderTask } from "pdfjs-dist";
import {
  redrawPageInk,
  type InkContext,
  boxSize,
  canvasBacking,
  type Size,
  type Stroke,
} from "@/src/pdf";

interface Slot {
  page: number;
  box: HTMLDivElement;
  state: "idle" | "rendering" | "rendered";
  /** Bumped whenever the slot is reset, so a render that finishes late knows it is stale. */
  generation: number;
  task: RenderTask | null;
  canvas: HTMLCanvasElement | null;
  ink: HTMLCanvasElement | null;
}

export interface PageColumnOptions {
  doc: PDFDocumentProxy;
  column: HTMLElement;
  scroller: HTMLElement;
  firstPage: Size;
  /** The scale at which a page of this size (at scale 1) is shown. */
  scaleFor(page: Size): number;
  strokes(): readonly Stroke[];
  boxClass: string;
  pageCanvasClass: string;
  inkCanvasClass: string;
}

export interface PageColumn {
  /** Queues the pages in range now, without waiting for the first intersection report. */
  prime(): void;
  /** Each box's top within the scroller, in page order. */
  tops(): number[];
  /** The ink canvas of a drawn page, or null. */
  inkCanvas(page: number): HTMLCanvasElement | null;
  /** Redraws the ink of one page (with a stroke in progress), or of every drawn page. */
  redrawInk(page?: number, extra?: Stroke | null): void;
  destroy(): void;
}

export const kRenderMargin = "150% 0px 150% 0px";

export function createPageColumn(options: PageColumnOptions): PageColumn {
  const { doc, column, scroller } = options;
  const first = boxSize(options.firstPage, options.scaleFor(options.firstPage));
  const slots: Slot[] = [];
  const fragment = document.createDocumentFragment();
  for (let page = 1; page <= doc.numPages; page++) {
    const box = document.createElement("div");
    box.className = options.boxClass;
    box.dataset.page = String(page);
    box.style.width = `${first.width}px`;
    box.style.height = `${first.height}px`;
    fragment.append(box);
    slots.push({ page, box, state: "idle", generation: 0, task: null, canvas: null, ink: null });
  }
  column.replaceChildren(fragment);

  const drawInk = (slot: Slot, extra?: Stroke | null) => {
    const ink = slot.ink;
    const ctx = ink?.getContext("2d") as InkContext | null | undefined;
    if (!ink || !ctx) return;
    redrawPageInk(ctx, options.strokes(), slot.page, ink.width, ink.height, extra);
  };

  const reset = (slot: Slot) => {
    slot.generation++;
    slot.task?.cancel();
    slot.task = null;
    slot.canvas?.remove();
    slot.ink?.remove();
    // Zero-sized canvases give their memory back at once instead of at the next collection.
    for (const canvas of [slot.canvas, slot.ink]) if (canvas) canvas.width = canvas.height = 0;
    slot.canvas = slot.ink = null;
    slot.state = "idle";
  };

  const render = async (slot: Slot) => {
    slot.state = "rendering";
    const generation = slot.generation;
    try {
      const page = await doc.getPage(slot.page);
      if (generation !== slot.generation) return;
      const natural = page.getViewport({ scale: 1 });
      const scale = options.scaleFor(natural);
      const css = boxSize(natural, scale);
      slot.box.style.width = `${css.width}px`;
      slot.box.style.height = `${css.height}px`;
      const backing = canvasBacking(css, window.devicePixelRatio || 1);
      const make = (className: string) => {
        const canvas = document.createElement("canvas");
        canvas.className = className;
        canvas.width = backing.width;
        canvas.height = backing.height;
        return canvas;
      };
      slot.canvas = make(options.pageCanvasClass);
      slot.ink = make(options.inkCanvasClass);
      slot.box.append(slot.canvas, slot.ink);
      const viewport = page.getViewport({ scale: (scale * backing.width) / css.width });
      slot.task = page.render({ canvas: slot.canvas, viewport });
      await slot.task.promise;
      if (generation !== slot.generation) return;
      slot.task = null;
      slot.state = "rendered";
      slot.box.dataset.rendered = "true";
      drawInk(slot);
    } catch {
      // Cancelled (the box left the range) or failed: a failed page stays blank and is tried
      // again when it next comes into range.
      if (generation === slot.generation) reset(slot);
    }
  };

  const queued = new Set<Slot>();
  let busy: Slot | null = null;
  const distance = (slot: Slot) => {
    const middle = scroller.scrollTop + scroller.clientHeight / 2;
    return Math.abs(slot.box.offsetTop + slot.box.offsetHeight / 2 - middle);
  };
  const pump = () => {
    if (busy || queued.size === 0) return;
    let next: Slot | null = null;
    for (const slot of queued) if (!next || distance(slot) < distance(next)) next = slot;
    queued.delete(next!);
    const slot = (busy = next!);
    void render(slot).finally(() => {
      if (busy === slot) busy = null;
      pump();
    });
  };
  const want = (slot: Slot) => {
    if (slot.state !== "idle" || queued.has(slot)) return;
    queued.add(slot);
    pump();
  };
  const drop = (slot: Slot) => {
    queued.delete(slot);
    if (slot.state === "idle") return;
    delete slot.box.dataset.rendered;
    reset(slot);
    if (busy === slot) {
      busy = null;
      pump();
    }
  };

  const observer = new IntersectionObserver(
    (entries) => {
      for (const entry of entries) {
        const slot = slots[Number((entry.target as HTMLElement).dataset.page) - 1];
        if (!slot) continue;
        if (entry.isIntersecting) want(slot);
        else drop(slot);
      }
    },
    { root: scroller, rootMargin: kRenderMargin },
  );
  for (const slot of slots) observer.observe(slot.box);

  return {
    prime() {
      const margin = scroller.clientHeight * 1.5;
      const top = scroller.scrollTop - margin;
      const bottom = scroller.scrollTop + scroller.clientHeight + margin;
      for (const slot of slots) {
        const boxTop = slot.box.offsetTop;
        if (boxTop > bottom) break;
        if (boxTop + slot.box.offsetHeight >= top) want(slot);
      }
    },
    tops: () => slots.map((slot) => slot.box.offsetTop),
    inkCanvas: (page) => {
      const slot = slots[page - 1];
      return slot?.state === "rendered" ? slot.ink : null;
    },
    redrawInk(page, extra) {
      for (const slot of slots) {
        if (slot.state === "rendered" && (page === undefined || slot.page === page))
          drawInk(slot, extra);
      }
    },
    destroy() {
      observer.disconnect();
      queued.clear();
      busy = null;
      for (const slot of slots) reset(slot);
      column.replaceChildren();
    },
  };
}
