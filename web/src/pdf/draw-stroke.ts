// Drawing strokes on an ink canvas. Points are page fractions, scaled by the canvas's own size.
// Opaque strokes follow the pen's pressure segment by segment; see-through ones (the
// highlighter) are one path, so overlapping segments do not darken each other.

import type { InkPoint, Stroke } from "./stroke";

/** The part of a 2D canvas context that ink drawing uses. */
export interface InkContext {
  lineCap: CanvasLineCap;
  lineJoin: CanvasLineJoin;
  lineWidth: number;
  strokeStyle: string | CanvasGradient | CanvasPattern;
  fillStyle: string | CanvasGradient | CanvasPattern;
  globalAlpha: number;
  save(): void;
  restore(): void;
  beginPath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  quadraticCurveTo(cpx: number, cpy: number, x: number, y: number): void;
  arc(x: number, y: number, radius: number, startAngle: number, endAngle: number): void;
  fill(): void;
  stroke(): void;
  clearRect(x: number, y: number, w: number, h: number): void;
}

export const kMinSegmentWidth = 0.6;

export function drawStroke(ctx: InkContext, stroke: Stroke, width: number, height: number): void {
  const pts = stroke.pts;
  if (pts.length === 0) return;
  const at = (pt: InkPoint) => [pt.x * width, pt.y * height] as const;
  ctx.save();
  ctx.lineCap = "round";
  ctx.lineJoin = "round";
  ctx.globalAlpha = stroke.alpha;
  ctx.strokeStyle = stroke.color;
  ctx.fillStyle = stroke.color;

  if (pts.length === 1) {
    const [x, y] = at(pts[0]!);
    ctx.beginPath();
    ctx.arc(x, y, (stroke.width * pts[0]!.p) / 2, 0, Math.PI * 2);
    ctx.fill();
  } else if (stroke.alpha < 1) {
    ctx.lineWidth = stroke.width;
    ctx.beginPath();
    ctx.moveTo(...at(pts[0]!));
    for (let i = 1; i < pts.length - 1; i++) {
      const [cx, cy] = at(pts[i]!);
      const [nx, ny] = at(pts[i + 1]!);
      ctx.quadraticCurveTo(cx, cy, (cx + nx) / 2, (cy + ny) / 2);
    }
    ctx.lineTo(...at(pts[pts.length - 1]!));
    ctx.stroke();
  } else {
    for (let i = 1; i < pts.length; i++) {
      const a = pts[i - 1]!;
      const b = pts[i]!;
      const [ax, ay] = at(a);
      const [bx, by] = at(b);
      ctx.lineWidth = Math.max(kMinSegmentWidth, (stroke.width * (a.p + b.p)) / 2);
      ctx.beginPath();
      ctx.moveTo(ax, ay);
      ctx.quadraticCurveTo(ax, ay, (ax + bx) / 2, (ay + by) / 2);
      ctx.lineTo(bx, by);
      ctx.stroke();
    }
  }
  ctx.restore();
}

/** Clears a page's ink canvas and draws that page's strokes in list order (`extra` last). */
export function redrawPageInk(
  ctx: InkContext,
  strokes: readonly Stroke[],
  page: number,
  width: number,
  height: number,
  extra?: Stroke | null,
): void {
  ctx.clearRect(0, 0, width, height);
  for (const stroke of strokes) if (stroke.page === page) drawStroke(ctx, stroke, width, height);
  if (extra && extra.page === page) drawStroke(ctx, extra, width, height);
}
