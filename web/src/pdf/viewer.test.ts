import { describe, expect, it } from "vitest";
import { isTap } from "./chrome";
import { drawStroke, redrawPageInk, type InkContext } from "./draw-stroke";
import {
  boxSize,
  canvasBacking,
  currentPage,
  fitScale,
  kMaxCanvasPixels,
  kMaxCanvasSide,
  pagePill,
  stepZoom,
} from "./geometry";
import { newStroke, pressureFactor, type Stroke } from "./stroke";
import { isEditableTarget, viewerKeyAction } from "./viewer-keys";
import {
  initialViewerState,
  viewerReducer,
  type ViewerAction,
  type ViewerState,
} from "./viewer-state";

const repeat = (times: number, direction: 1 | -1, from = 1) => {
  let zoom = from;
  const seen: number[] = [];
  for (let i = 0; i < times; i++) seen.push((zoom = stepZoom(zoom, direction)));
  return seen;
};

describe("zoom", () => {
  it("steps by 0.2 within 0.4 and 4, on two decimals", () => {
    expect(repeat(5, -1)).toEqual([0.8, 0.6, 0.4, 0.4, 0.4]);
    const up = repeat(15, 1);
    expect(up.at(-1)).toBe(4);
    expect(up.slice(0, 3)).toEqual([1.2, 1.4, 1.6]);
    // Back down from the top never drifts off the two-decimal grid.
    for (const zoom of repeat(20, -1, 4)) expect(Math.round(zoom * 100) / 100).toBe(zoom);
  });

  it.each([
    ["width", { width: 600, height: 800 }, { width: 1200, height: 700 }, 1, 2],
    ["page", { width: 600, height: 800 }, { width: 1200, height: 700 }, 1, 0.875],
    ["page", { width: 600, height: 800 }, { width: 300, height: 2000 }, 1, 0.5],
    ["width", { width: 600, height: 800 }, { width: 1200, height: 700 }, 0.4, 0.8],
    // A scroller smaller than 240 pixels counts as 240.
    ["width", { width: 480, height: 800 }, { width: 0, height: 0 }, 1, 0.5],
    ["page", { width: 480, height: 480 }, { width: 1000, height: 100 }, 1, 0.5],
  ] as const)("fit %s of %o in %o at zoom %s is %s", (mode, page, scroller, zoom, scale) =>
    expect(fitScale(mode, page, scroller, zoom)).toBeCloseTo(scale, 10),
  );

  it("sizes boxes in whole pixels", () =>
    expect(boxSize({ width: 612, height: 792 }, 1.337)).toEqual({ width: 818, height: 1059 }));
});

describe("canvas backing", () => {
  const a0 = { width: 2384, height: 3370 };
  it.each([
    ["a letter page at ratio 2", { width: 816, height: 1056 }, 2, 2],
    ["a ratio above 2.5", { width: 800, height: 1000 }, 3, 2.5],
    ["a missing ratio", { width: 800, height: 1000 }, 0, 1],
  ])("%s keeps ratio %s", (_name, css, dpr, ratio) =>
    expect(canvasBacking(css, dpr).ratio).toBe(ratio),
  );

  it.each([
    [
      "an A0 page at zoom 4 in width mode (1100 wide)",
      boxSize(a0, fitScale("width", a0, { width: 1100, height: 700 }, 4)),
      2,
    ],
    ["an A0 page at scale 4", boxSize(a0, 4), 1],
    ["a very long strip", { width: 600, height: 40000 }, 2],
  ])("%s stays within the browser's limits", (_name, css, dpr) => {
    const backing = canvasBacking(css, dpr);
    expect(backing.width * backing.height).toBeLessThanOrEqual(kMaxCanvasPixels);
    expect(Math.max(backing.width, backing.height)).toBeLessThanOrEqual(kMaxCanvasSide);
    expect(backing.ratio).toBeLessThan(dpr);
    // Only sharpness is given up: the canvas still fills most of what the limits allow.
    expect(
      backing.width * backing.height > kMaxCanvasPixels * 0.99 ||
        Math.max(backing.width, backing.height) > kMaxCanvasSide - 2,
    ).toBe(true);
  });
});

describe("current page and pill", () => {
  const tops = [0, 1000, 2000, 3000];
  it.each([
    [0, 900, 1],
    [700, 900, 2], // 700 + 300 reaches the second page's top exactly
    [699, 900, 1],
    [2500, 900, 3],
    [99999, 900, 4],
  ])("scrolled to %s in a %s-pixel scroller shows page %s", (scroll, height, page) =>
    expect(currentPage(tops, scroll, height)).toBe(page),
  );

  it("shows no pill for one page", () => {
    expect(pagePill(1, 1)).toBeNull();
    expect(pagePill(2, 30)).toBe("2 / 30");
  });
});

describe("keys and the Escape chain", () => {
  const key = (
    k: string,
    mods: Partial<{ ctrlKey: boolean; metaKey: boolean; altKey: boolean }> = {},
  ) => ({
    key: k,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    ...mods,
  });
  const calm = { drawing: false, immersive: false };

  it("stops drawing, then leaves full screen, then closes", () => {
    let state: ViewerState = { ...initialViewerState(null), drawing: true };
    const seen: string[] = [];
    for (let i = 0; i < 3; i++) {
      const action = viewerKeyAction(key("Escape"), false, state)!;
      seen.push(action.type);
      if (action.type !== "close") state = viewerReducer(state, action);
    }
    expect(seen).toEqual(["stop-drawing", "leave-immersive", "close"]);
    expect(state.drawing || state.immersive).toBe(false);
  });

  it.each([
    ["+", "zoom-in"],
    ["=", "zoom-in"],
    ["-", "zoom-out"],
    ["_", "zoom-out"],
    ["0", "zoom-reset"],
  ])("%s is %s", (k, type) => expect(viewerKeyAction(key(k), false, calm)).toEqual({ type }));

  it.each([
    ["Ctrl", { ctrlKey: true }],
    ["Meta", { metaKey: true }],
    ["Alt", { altKey: true }],
  ])("does nothing with %s held", (_name, mods) => {
    for (const k of ["Escape", "+", "-", "0"])
      expect(viewerKeyAction(key(k, mods), false, calm)).toBeNull();
  });

  it("does nothing while typing in a field, and with other keys", () => {
    expect(viewerKeyAction(key("Escape"), true, { drawing: true, immersive: true })).toBeNull();
    expect(viewerKeyAction(key("a"), false, calm)).toBeNull();
    expect(isEditableTarget({ tagName: "input" })).toBe(true);
    expect(isEditableTarget({ tagName: "TEXTAREA" })).toBe(true);
    expect(isEditableTarget({ tagName: "SELECT" })).toBe(true);
    expect(isEditableTarget({ tagName: "DIV", isContentEditable: true })).toBe(true);
    expect(isEditableTarget({ tagName: "BUTTON" })).toBe(false);
    expect(isEditableTarget(null)).toBe(false);
  });
});

describe("viewer state", () => {
  const start = initialViewerState(null);
  const run = (actions: ViewerAction[], from: ViewerState = start) =>
    actions.reduce(viewerReducer, from);

  it.each([
    [null, true],
    ["1", true],
    ["0", false],
    ["junk", true],
  ])("stored full-screen preference %s starts immersive %s", (stored, immersive) =>
    expect(initialViewerState(stored).immersive).toBe(immersive),
  );

  it("starts in width mode with the pen in the first colour, not drawing", () =>
    expect(start).toEqual({
      zoom: 1,
      fit: "width",
      drawing: false,
      tool: "pen",
      colour: "#2B2B2B",
      immersive: true,
      chrome: true,
    }));

  it("switching the fit mode resets the zoom", () => {
    const state = run([{ type: "zoom-in" }, { type: "zoom-in" }, { type: "toggle-fit" }]);
    expect([state.fit, state.zoom]).toEqual(["page", 1]);
  });

  it("choosing a colour while erasing picks the pen; other tools keep theirs", () => {
    expect(
      run([
        { type: "tool", tool: "eraser" },
        { type: "colour", colour: "#DC2626" },
      ]),
    ).toMatchObject({ tool: "pen", colour: "#DC2626" });
    expect(
      run([
        { type: "tool", tool: "marker" },
        { type: "colour", colour: "#16A34A" },
      ]),
    ).toMatchObject({ tool: "marker", colour: "#16A34A" });
  });

  it("keeps the bars while drawing", () => {
    expect(run([{ type: "toggle-drawing" }, { type: "chrome", shown: false }]).chrome).toBe(true);
    expect(run([{ type: "chrome", shown: false }]).chrome).toBe(false);
    expect(run([{ type: "chrome", shown: false }, { type: "zoom-in" }]).chrome).toBe(true);
  });
});

describe("taps", () => {
  const at = (x: number, y: number, scrollTop = 0) => ({ x, y, scrollTop });
  it.each([
    ["a still touch", at(10, 10), at(15, 13), "touch", false, true],
    ["a 6-pixel move", at(10, 10), at(16, 10), "touch", false, false],
    ["a scroll of 2 pixels", at(10, 10), at(10, 10, 2), "mouse", false, true],
    ["a scroll of 3 pixels", at(10, 10), at(10, 10, 3), "mouse", false, false],
    ["a mouse while drawing", at(10, 10), at(10, 10), "mouse", true, false],
    ["a pen while drawing", at(10, 10), at(10, 10), "pen", true, false],
    ["a finger while drawing", at(10, 10), at(10, 10), "touch", true, true],
  ])("%s", (_name, down, up, type, drawing, tap) =>
    expect(isTap(down, up, type, drawing)).toBe(tap),
  );
});

/** A 2D context that records what was drawn, with the style in force at each fill or stroke. */
function recordingContext() {
  const log: string[] = [];
  const ops: { op: string; lineWidth: number; alpha: number; style: unknown; caps?: string }[] = [];
  const ctx: InkContext & { log: string[]; ops: typeof ops } = {
    log,
    ops,
    lineCap: "butt",
    lineJoin: "miter",
    lineWidth: 1,
    strokeStyle: "#000",
    fillStyle: "#000",
    globalAlpha: 1,
    save: () => void log.push("save"),
    restore: () => void log.push("restore"),
    beginPath: () => void log.push("begin"),
    moveTo: (x, y) => void log.push(`move ${x} ${y}`),
    lineTo: (x, y) => void log.push(`line ${x} ${y}`),
    quadraticCurveTo: (a, b, x, y) => void log.push(`quad ${a} ${b} ${x} ${y}`),
    arc: (x, y, r) => void log.push(`arc ${x} ${y} ${r}`),
    fill: () =>
      void ops.push({
        op: "fill",
        lineWidth: ctx.lineWidth,
        alpha: ctx.globalAlpha,
        style: ctx.fillStyle,
      }),
    stroke: () =>
      void ops.push({
        op: "stroke",
        lineWidth: ctx.lineWidth,
        alpha: ctx.globalAlpha,
        style: ctx.strokeStyle,
        caps: `${ctx.lineCap} ${ctx.lineJoin}`,
      }),
    clearRect: (x, y, w, h) => void log.push(`clear ${x} ${y} ${w} ${h}`),
  };
  return ctx;
}

describe("drawing strokes", () => {
  const pt = (x: number, y: number, p: number) => ({ x, y, p });

  it("draws a pen stroke segment by segment with its pressure", () => {
    const ctx = recordingContext();
    const p = pressureFactor("pen", 0.1);
    const s: Stroke = {
      ...newStroke(1, "pen", "#2563EB", pt(0, 0, p)),
      pts: [pt(0, 0, p), pt(0.5, 0.5, p), pt(1, 0, 1)],
    };
    drawStroke(ctx, s, 100, 200);
    expect(ctx.ops.map((o) => [o.op, o.alpha, o.style])).toEqual([
      ["stroke", 1, "#2563EB"],
      ["stroke", 1, "#2563EB"],
    ]);
    expect(ctx.ops[0]!.lineWidth).toBeCloseTo(Math.max(0.6, 3.2 * 0.3), 10);
    expect(ctx.ops[1]!.lineWidth).toBeCloseTo((3.2 * (0.3 + 1)) / 2, 10);
    expect(ctx.log).toEqual([
      "save",
      "begin",
      "move 0 0",
      "quad 0 0 25 50",
      "line 50 100",
      "begin",
      "move 50 100",
      "quad 50 100 75 50",
      "line 100 0",
      "restore",
    ]);
    expect(ctx.ops.map((o) => o.caps)).toEqual(["round round", "round round"]);
  });

  it("keeps a thin pen segment at least 0.6 wide", () => {
    const ctx = recordingContext();
    drawStroke(
      ctx,
      { page: 1, color: "#2B2B2B", width: 1, alpha: 1, pts: [pt(0, 0, 0.3), pt(1, 1, 0.3)] },
      10,
      10,
    );
    expect(ctx.ops[0]!.lineWidth).toBe(0.6);
  });

  it("draws a mouse pen stroke at width 3.2", () => {
    const ctx = recordingContext();
    const p = pressureFactor("mouse", 0);
    drawStroke(
      ctx,
      { ...newStroke(1, "pen", "#2B2B2B", pt(0, 0, p)), pts: [pt(0, 0, p), pt(1, 1, p)] },
      10,
      10,
    );
    expect(ctx.ops).toMatchObject([{ op: "stroke", lineWidth: 3.2, alpha: 1, style: "#2B2B2B" }]);
  });

  it("draws the highlighter as one path through the midpoints, ignoring pressure", () => {
    const ctx = recordingContext();
    const s: Stroke = {
      ...newStroke(1, "marker", "#16A34A", pt(0, 0, 0.3)),
      pts: [pt(0, 0, 0.3), pt(0.2, 0, 2), pt(0.4, 0.2, 2), pt(0.6, 0.2, 2)],
    };
    drawStroke(ctx, s, 100, 100);
    expect(ctx.ops).toMatchObject([{ op: "stroke", lineWidth: 22, alpha: 0.28, style: "#16A34A" }]);
    expect(ctx.log).toEqual([
      "save",
      "begin",
      "move 0 0",
      "quad 20 0 30 10",
      "quad 40 20 50 20",
      "line 60 20",
      "restore",
    ]);
  });

  it("draws a single point as a dot of half the width", () => {
    const ctx = recordingContext();
    drawStroke(ctx, newStroke(1, "pen", "#DC2626", pt(0.5, 0.25, 0.3)), 200, 400);
    expect(ctx.log).toContain(`arc 100 100 ${(3.2 * 0.3) / 2}`);
    expect(ctx.ops).toEqual([{ op: "fill", lineWidth: 1, alpha: 1, style: "#DC2626" }]);
  });

  it("redraws only its page's strokes, in list order, after clearing", () => {
    const ctx = recordingContext();
    const on = (page: number, color: string): Stroke => ({
      page,
      color,
      width: 3.2,
      alpha: 1,
      pts: [pt(0, 0, 1), pt(1, 1, 1)],
    });
    redrawPageInk(
      ctx,
      [on(1, "#111111"), on(2, "#222222"), on(1, "#333333")],
      1,
      50,
      60,
      on(1, "#444444"),
    );
    expect(ctx.log[0]).toBe("clear 0 0 50 60");
    expect(ctx.ops.map((o) => o.style)).toEqual(["#111111", "#333333", "#444444"]);
  });
});
