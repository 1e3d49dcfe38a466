"use client";

// The PDF viewer: the pages of one document in a scrolling column, the bar above them, the ink
// bar while annotating, and drawing on the pages. pdf.js is loaded on demand inside the loading
// effect, never when a page is pre-rendered. The plain rules (zoom, fit, keys, erasing, drawing
// a stroke, saving ink) live in src/pdf; this component wires them to the DOM.

import type { PDFDocumentProxy } from "pdfjs-dist";
import { useCallback, useEffect, useReducer, useRef, useState } from "react";
import {
  isTap,
  kChromeHideMs,
  type PointerMark,
  currentPage,
  fitScale,
  pagePill,
  type Size,
  kOpenFailedLead,
  loadPdf,
  type PdfLib,
  eraseAt,
  kInkColours,
  newStroke,
  pressureFactor,
  type InkPoint,
  type InkTool,
  type Stroke,
  isEditableTarget,
  viewerKeyAction,
  initialViewerState,
  kImmersiveKey,
  viewerReducer,
  type ViewerAction,
} from "@/src/pdf";
import * as Icons from "./icons";
import { createPageColumn, type PageColumn } from "./page-column";
import styles from "./pdf-viewer.module.css";
import { pageWorkerStarter } from "./worker-starter";

export interface PdfViewerProps {
  bytes: ArrayBuffer;
  fileName: string;
  strokes: readonly Stroke[];
  /** Every change of the stroke list hands over the whole list. */
  onSave(strokes: Stroke[]): void;
  onClose(): void;
}

export const kFullClass = "pdf-full";
const kRelayoutAfterResizeMs = 180;
const kRelayoutAfterImmersiveMs = 60;
const kResizeStep = 8;
/** Room around the column of pages (the column's padding): the top leaves the bar clear. */
const kPageGutter = { x: 24, y: 68 };

const kToolLabels: Readonly<Record<InkTool, string>> = {
  pen: "Pen",
  marker: "Highlighter",
  eraser: "Eraser",
};

function readImmersive(): string | null {
  try {
    return window.localStorage.getItem(kImmersiveKey);
  } catch {
    return null;
  }
}

function storeImmersive(on: boolean) {
  try {
    window.localStorage.setItem(kImmersiveKey, on ? "1" : "0");
  } catch {
    // A preference that cannot be stored only means the next viewer starts as before.
  }
}

export function PdfViewer({ bytes, fileName, strokes, onSave, onClose }: PdfViewerProps) {
  const [state, dispatch] = useReducer(viewerReducer, null, () =>
    initialViewerState(readImmersive()),
  );
  const [doc, setDoc] = useState<PDFDocumentProxy | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [current, setCurrent] = useState(1);
  const [layoutTick, setLayoutTick] = useState(0);
  const [strokeCount, setStrokeCount] = useState(strokes.length);

  const scrollerRef = useRef<HTMLDivElement>(null);
  const columnRef = useRef<HTMLDivElement>(null);
  const pagesRef = useRef<PageColumn | null>(null);
  const strokesRef = useRef<Stroke[]>([...strokes]);
  const stateRef = useRef(state);
  stateRef.current = state;
  const callbacks = useRef({ onSave, onClose });
  callbacks.current = { onSave, onClose };

  const relayout = useCallback(() => setLayoutTick((tick) => tick + 1), []);

  // The host hands a new list: take it and draw it.
  useEffect(() => {
    strokesRef.current = [...strokes];
    setStrokeCount(strokes.length);
    pagesRef.current?.redrawInk();
  }, [strokes]);

  const changeStrokes = useCallback((next: Stroke[], page: number) => {
    strokesRef.current = next;
    setStrokeCount(next.length);
    pagesRef.current?.redrawInk(page);
    callbacks.current.onSave(next);
  }, []);

  // Loading: replacing the bytes or closing cancels the load, destroys the document and ends
  // the worker.
  useEffect(() => {
    let live = true;
    let cancel: (() => void) | null = null;
    setDoc(null);
    setError(null);
    // The worker starts while the library loads; whoever ends up not using it ends it.
    const worker = pageWorkerStarter()().catch(() => null);
    const dropWorker = () => void worker.then((w) => w?.terminate());
    import("pdfjs-dist")
      .then((lib) => {
        if (!live) return dropWorker();
        const load = loadPdf(
          lib as unknown as PdfLib<PDFDocumentProxy>,
          bytes,
          window.location.href,
          () => worker,
        );
        cancel = load.cancel;
        return load.result.then((result) => {
          if (!live) return;
          if ("doc" in result) setDoc(result.doc);
          else setError(result.error);
        });
      })
      .catch((failure: unknown) => {
        dropWorker();
        if (live)
          setError(
            `${kOpenFailedLead}${failure instanceof Error ? failure.message : String(failure)}`,
          );
      });
    return () => {
      live = false;
      if (cancel) cancel();
      else dropWorker();
    };
  }, [bytes]);

  // Layout: after loading, and when the zoom, the fit mode or the width changes.
  useEffect(() => {
    const scroller = scrollerRef.current;
    const column = columnRef.current;
    if (!doc || !scroller || !column) return;
    let live = true;
    void doc.getPage(1).then((first) => {
      if (!live) return;
      const { width, height } = first.getViewport({ scale: 1 });
      const viewport: Size = {
        width: scroller.clientWidth - kPageGutter.x,
        height: scroller.clientHeight - kPageGutter.y,
      };
      const { fit, zoom } = stateRef.current;
      const position = scroller.scrollHeight > 0 ? scroller.scrollTop / scroller.scrollHeight : 0;
      pagesRef.current?.destroy();
      pagesRef.current = createPageColumn({
        doc,
        column,
        scroller,
        firstPage: { width, height },
        scaleFor: (page) => fitScale(fit, page, viewport, zoom),
        strokes: () => strokesRef.current,
        boxClass: styles.page!,
        pageCanvasClass: styles.pageCanvas!,
        inkCanvasClass: styles.inkCanvas!,
      });
      scroller.dataset.layoutWidth = String(scroller.clientWidth);
      scroller.scrollTop = position * scroller.scrollHeight;
      pagesRef.current.prime();
    });
    return () => {
      live = false;
    };
  }, [doc, state.zoom, state.fit, layoutTick]);

  // The column goes with the document.
  useEffect(
    () => () => {
      pagesRef.current?.destroy();
      pagesRef.current = null;
    },
    [doc],
  );

  // A new layout 180 ms after the width last changed by 8 pixels or more.
  useEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const observer = new ResizeObserver(() => {
      const laidOut = Number(scroller.dataset.layoutWidth ?? scroller.clientWidth);
      if (Math.abs(scroller.clientWidth - laidOut) < kResizeStep) return;
      clearTimeout(timer);
      timer = setTimeout(relayout, kRelayoutAfterResizeMs);
    });
    observer.observe(scroller);
    return () => {
      observer.disconnect();
      clearTimeout(timer);
    };
  }, [relayout]);

  // The current page, once per animation frame while scrolling.
  useEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller) return;
    let frame = 0;
    const onScroll = () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        const tops = pagesRef.current?.tops() ?? [];
        setCurrent(currentPage(tops, scroller.scrollTop, scroller.clientHeight));
      });
    };
    scroller.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      scroller.removeEventListener("scroll", onScroll);
      cancelAnimationFrame(frame);
    };
  }, []);

  // Full screen inside the window: the root element's class hides the tabs and the chrome.
  useEffect(() => {
    document.documentElement.classList.toggle(kFullClass, state.immersive);
  }, [state.immersive]);
  useEffect(() => () => document.documentElement.classList.remove(kFullClass), []);

  const switchImmersive = useCallback(
    (action: ViewerAction) => {
      const next = viewerReducer(stateRef.current, action).immersive;
      dispatch(action);
      storeImmersive(next);
      setTimeout(relayout, kRelayoutAfterImmersiveMs);
    },
    [relayout],
  );

  // Bars hide 2600 ms after the last activity, except while drawing.
  const hideTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const activity = useCallback(() => {
    dispatch({ type: "chrome", shown: true });
    clearTimeout(hideTimer.current);
    hideTimer.current = setTimeout(() => dispatch({ type: "chrome", shown: false }), kChromeHideMs);
  }, []);
  useEffect(() => {
    activity();
    return () => clearTimeout(hideTimer.current);
  }, [activity, state.drawing]);

  const run = useCallback(
    (action: ViewerAction | { type: "close" }) => {
      if (action.type === "close") callbacks.current.onClose();
      else if (action.type === "leave-immersive" || action.type === "toggle-immersive")
        switchImmersive(action);
      else dispatch(action);
    },
    [switchImmersive],
  );

  // Keys, on the window and ahead of the shell's own handling.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const target = event.target instanceof Element ? (event.target as HTMLElement) : null;
      const action = viewerKeyAction(event, isEditableTarget(target), stateRef.current);
      if (!action) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      run(action);
      activity();
    };
    window.addEventListener("keydown", onKey, { capture: true });
    return () => window.removeEventListener("keydown", onKey, { capture: true });
  }, [run, activity]);

  // Drawing, erasing and taps on the pages.
  useEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller) return;
    let active: { id: number; stroke: Stroke; canvas: HTMLCanvasElement } | null = null;
    let penDown = false;
    let down: (PointerMark & { id: number }) | null = null;
    let frame = 0;

    const pointOn = (canvas: HTMLCanvasElement, event: PointerEvent): InkPoint => {
      const rect = canvas.getBoundingClientRect();
      return {
        x: (event.clientX - rect.left) / rect.width,
        y: (event.clientY - rect.top) / rect.height,
        p: pressureFactor(event.pointerType, event.pressure),
      };
    };
    const drawActive = () => {
      frame = 0;
      if (active) pagesRef.current?.redrawInk(active.stroke.page, active.stroke);
    };
    const finish = () => {
      penDown = false;
      if (!active) return;
      const { stroke } = active;
      active = null;
      cancelAnimationFrame(frame);
      frame = 0;
      if (stroke.pts.length > 0) changeStrokes([...strokesRef.current, stroke], stroke.page);
    };

    const onDown = (event: PointerEvent) => {
      down = {
        id: event.pointerId,
        x: event.clientX,
        y: event.clientY,
        scrollTop: scroller.scrollTop,
      };
      const { drawing, tool, colour } = stateRef.current;
      if (!drawing || event.pointerType === "touch") return;
      const box = (event.target as Element).closest<HTMLElement>("[data-page]");
      const page = Number(box?.dataset.page);
      const canvas = page ? pagesRef.current?.inkCanvas(page) : null;
      if (!canvas) return;
      event.preventDefault();
      penDown = event.pointerType === "pen";
      const point = pointOn(canvas, event);
      if (tool === "eraser") {
        const next = eraseAt(strokesRef.current, page, point);
        if (next.length !== strokesRef.current.length) changeStrokes(next, page);
        return;
      }
      try {
        scroller.setPointerCapture(event.pointerId);
      } catch {
        // A pointer that is already gone cannot be captured; the stroke still ends on its up.
      }
      active = { id: event.pointerId, canvas, stroke: newStroke(page, tool, colour, point) };
      drawActive();
    };
    const onMove = (event: PointerEvent) => {
      if (!stateRef.current.chrome && event.pointerType !== "touch") activity();
      if (!active || event.pointerId !== active.id) return;
      const events = event.getCoalescedEvents?.() ?? [];
      for (const each of events.length > 0 ? events : [event])
        active.stroke.pts.push(pointOn(active.canvas, each));
      frame ||= requestAnimationFrame(drawActive);
    };
    const onUp = (event: PointerEvent) => {
      const wasDrawing =
        active !== null || (stateRef.current.drawing && event.pointerType !== "touch");
      finish();
      if (down && down.id === event.pointerId && event.type === "pointerup") {
        const up = { x: event.clientX, y: event.clientY, scrollTop: scroller.scrollTop };
        if (isTap(down, up, event.pointerType, wasDrawing)) dispatch({ type: "toggle-chrome" });
      }
      down = null;
    };
    // A stylus never scrolls the pages while drawing; fingers still do. Pens hover before they
    // touch, which is the moment to turn panning off (a touch's panning is settled when it
    // starts); WebKit also marks a stylus's touches, which are kept from scrolling.
    const onPenOver = (event: PointerEvent) => {
      if (event.pointerType === "pen")
        scroller.style.touchAction = stateRef.current.drawing ? "none" : "";
    };
    const onPenLeave = (event: PointerEvent) => {
      if (event.pointerType === "pen" && !penDown) scroller.style.touchAction = "";
    };
    const onTouch = (event: TouchEvent) => {
      if (!stateRef.current.drawing) return;
      const stylus = Array.from(event.touches).some(
        (t) => (t as Touch & { touchType?: string }).touchType === "stylus",
      );
      if (stylus || penDown) event.preventDefault();
    };

    scroller.addEventListener("pointerover", onPenOver);
    scroller.addEventListener("pointerleave", onPenLeave);
    scroller.addEventListener("pointerdown", onDown);
    scroller.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    window.addEventListener("pointercancel", onUp);
    scroller.addEventListener("touchstart", onTouch, { passive: false });
    scroller.addEventListener("touchmove", onTouch, { passive: false });
    return () => {
      scroller.removeEventListener("pointerover", onPenOver);
      scroller.removeEventListener("pointerleave", onPenLeave);
      scroller.removeEventListener("pointerdown", onDown);
      scroller.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      window.removeEventListener("pointercancel", onUp);
      scroller.removeEventListener("touchstart", onTouch);
      scroller.removeEventListener("touchmove", onTouch);
      cancelAnimationFrame(frame);
    };
  }, [changeStrokes, activity]);

  // Out of drawing mode a pen scrolls again.
  useEffect(() => {
    if (!state.drawing && scrollerRef.current) scrollerRef.current.style.touchAction = "";
  }, [state.drawing]);

  const undo = () => {
    const last = strokesRef.current.at(-1);
    if (last) changeStrokes(strokesRef.current.slice(0, -1), last.page);
  };

  const pill = doc ? pagePill(current, doc.numPages) : null;
  const { immersive, drawing, fit, zoom, tool, colour, chrome } = state;
  const barClass = `${styles.bar} ${chrome ? "" : styles.hidden}`;

  return (
    <section
      className={`${styles.viewer} ${immersive ? styles.immersive : ""}`}
      data-drawing={drawing}
      aria-label={fileName}
    >
      <header className={barClass} onPointerMove={activity} data-chrome={chrome}>
        {immersive ? (
          <button
            type="button"
            title="Exit full screen (Esc)"
            aria-label="Exit full screen"
            onClick={() => run({ type: "leave-immersive" })}
          >
            <Icons.BackIcon />
          </button>
        ) : (
          <button
            type="button"
            title="Close"
            aria-label="Close"
            onClick={() => run({ type: "close" })}
          >
            <Icons.CloseIcon />
          </button>
        )}
        <span className={styles.name}>{fileName}</span>
        <div className={styles.group}>
          <button
            type="button"
            title="Zoom out (−)"
            aria-label="Zoom out"
            onClick={() => run({ type: "zoom-out" })}
          >
            <Icons.MinusIcon />
          </button>
          <button
            type="button"
            className={styles.zoom}
            title="Reset zoom (0)"
            onClick={() => run({ type: "zoom-reset" })}
          >
            {Math.round(zoom * 100)}%
          </button>
          <button
            type="button"
            title="Zoom in (+)"
            aria-label="Zoom in"
            onClick={() => run({ type: "zoom-in" })}
          >
            <Icons.PlusIcon />
          </button>
        </div>
        <button
          type="button"
          title={fit === "page" ? "Fit width" : "Fit page"}
          aria-label={fit === "page" ? "Fit width" : "Fit page"}
          onClick={() => run({ type: "toggle-fit" })}
        >
          {fit === "page" ? <Icons.FitWidthIcon /> : <Icons.FitPageIcon />}
        </button>
        <button
          type="button"
          title={drawing ? "Done annotating" : "Annotate with pencil"}
          aria-label={drawing ? "Done annotating" : "Annotate with pencil"}
          aria-pressed={drawing}
          onClick={() => run({ type: "toggle-drawing" })}
        >
          {drawing ? <Icons.CheckIcon /> : <Icons.PencilIcon />}
        </button>
        <button
          type="button"
          title={immersive ? "Show tabs" : "Full screen"}
          aria-label={immersive ? "Show tabs" : "Full screen"}
          onClick={() => run({ type: "toggle-immersive" })}
        >
          {immersive ? <Icons.ShrinkIcon /> : <Icons.ExpandIcon />}
        </button>
      </header>

      <div ref={scrollerRef} className={styles.scroller} data-testid="pdf-pages">
        {error ? (
          <p className={styles.error} role="alert">
            {error}
          </p>
        ) : null}
        <div ref={columnRef} className={styles.column} />
      </div>

      {pill ? (
        <div className={styles.pill} aria-live="polite">
          {pill}
        </div>
      ) : null}

      {drawing ? (
        <div
          className={`${styles.inkBar} ${chrome ? "" : styles.hidden}`}
          data-ink-bar=""
          role="toolbar"
          aria-label="Ink"
        >
          {(Object.keys(kToolLabels) as InkTool[]).map((each) => (
            <button
              key={each}
              type="button"
              title={kToolLabels[each]}
              aria-label={kToolLabels[each]}
              aria-pressed={tool === each}
              onClick={() => run({ type: "tool", tool: each })}
            >
              {each === "pen" ? (
                <Icons.PencilIcon />
              ) : each === "marker" ? (
                <Icons.HighlighterIcon />
              ) : (
                <Icons.EraserIcon />
              )}
            </button>
          ))}
          <span className={styles.separator} role="separator" />
          {kInkColours.map((each) => (
            <button
              key={each}
              type="button"
              className={styles.swatch}
              title="Colour"
              aria-label={`Colour ${each}`}
              aria-pressed={colour === each}
              style={{ background: each }}
              onClick={() => run({ type: "colour", colour: each })}
            />
          ))}
          <span className={styles.separator} role="separator" />
          <button
            type="button"
            title="Undo"
            aria-label="Undo"
            disabled={strokeCount === 0}
            onClick={undo}
          >
            <Icons.UndoIcon />
          </button>
          <button
            type="button"
            title="Done annotating"
            aria-label="Done annotating"
            onClick={() => run({ type: "stop-drawing" })}
          >
            <Icons.CheckIcon />
          </button>
        </div>
      ) : null}
    </section>
  );
}
