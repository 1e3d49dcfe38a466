// Ink strokes: what one stroke holds, the tools that make them, how a pointer's pressure becomes a
// point's width factor, and the eraser. Points are fractions of the page, so ink stays on its
// place at every zoom.

export interface InkPoint {
  x: number;
  y: number;
  /** Width factor: 2 × pen pressure (at least 0.3), 1 for other pointers. */
  p: number;
}

export interface Stroke {
  /** From 1. */
  page: number;
  color: string;
  width: number;
  alpha: number;
  pts: InkPoint[];
}

export type InkTool = "pen" | "marker" | "eraser";
export type DrawingTool = Exclude<InkTool, "eraser">;

export const kInkColours = ["#2B2B2B", "#2563EB", "#DC2626", "#16A34A"] as const;
export type InkColour = (typeof kInkColours)[number];

export const kToolStyle: Readonly<Record<DrawingTool, { width: number; alpha: number }>> = {
  pen: { width: 3.2, alpha: 1 },
  marker: { width: 22, alpha: 0.28 },
};

/** Straight-line distance, in page fractions, within which the eraser takes a stroke. */
export const kEraseRadius = 0.02;

/** A pen that reports no usable pressure (missing, 0, NaN) counts as pressing half way. */
export function pressureFactor(pointerType: string, pressure: number | undefined): number {
  if (pointerType !== "pen") return 1;
  const usable = typeof pressure === "number" && Number.isFinite(pressure) && pressure > 0;
  return 2 * Math.max(0.15, usable ? pressure : 0.5);
}

export function newStroke(page: number, tool: DrawingTool, color: string, first: InkPoint): Stroke {
  const { width, alpha } = kToolStyle[tool];
  return { page, color, width, alpha, pts: [first] };
}

/** The list without the strokes of `page` that pass within the eraser's reach of `at`. */
export function eraseAt(
  strokes: readonly Stroke[],
  page: number,
  at: { x: number; y: number },
): Stroke[] {
  return strokes.filter(
    (stroke) =>
      stroke.page !== page ||
      !stroke.pts.some((pt) => Math.hypot(pt.x - at.x, pt.y - at.y) < kEraseRadius),
  );
}

const isFiniteNumber = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value);

function isPoint(value: unknown): value is InkPoint {
  const pt = value as InkPoint;
  return (
    typeof pt === "object" &&
    pt !== null &&
    isFiniteNumber(pt.x) &&
    isFiniteNumber(pt.y) &&
    isFiniteNumber(pt.p)
  );
}

/** Whether a stored value can be drawn as a stroke. */
export function isStroke(value: unknown): value is Stroke {
  const s = value as Stroke;
  return (
    typeof s === "object" &&
    s !== null &&
    Number.isInteger(s.page) &&
    s.page >= 1 &&
    typeof s.color === "string" &&
    isFiniteNumber(s.width) &&
    isFiniteNumber(s.alpha) &&
    Array.isArray(s.pts) &&
    s.pts.every(isPoint)
  );
}
