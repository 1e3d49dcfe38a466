// Keep markers: HTML comments that carry a block's id (and a media kind) across a Markdown round
// trip, and the comment lines that stand for blocks with no Markdown form of their own.

export const KEEP_TYPES: readonly string[] = Object.freeze([
  "image",
  "file",
  "video",
  "audio",
  "embed",
  "database",
  "columnList",
  "table",
]);

export function isKeepType(type: string): boolean {
  return KEEP_TYPES.includes(type);
}

/** "<!-- keep:<id> -->", with the kind for video and audio. */
export function keepMarker(id: string, kind?: string): string {
  return kind ? `<!-- keep:${id} kind:${kind} -->` : `<!-- keep:${id} -->`;
}

export type TrailingMarker = { id: string; kind?: string; start: number };

const kMarkerBody = /^\s*keep:(\S+?)(?:\s+kind:([a-z]+))?\s*$/;

/**
 * The keep marker that ends `line` (only spaces may follow it), or null. The comment is found from
 * the line's end, so a line full of "<!--" costs one pass.
 */
export function trailingKeepMarker(line: string): TrailingMarker | null {
  let end = line.length;
  while (end > 0 && line.charCodeAt(end - 1) === 32) end--;
  if (end < 4 || !line.startsWith("-->", end - 3)) return null;
  const start = line.lastIndexOf("<!--", end - 3);
  if (start < 0) return null;
  const body = kMarkerBody.exec(line.slice(start + 4, end - 3));
  if (!body || body[1]!.includes("-->")) return null;
  return body[2] ? { id: body[1]!, kind: body[2], start } : { id: body[1]!, start };
}

/** A line holding only a keep marker. */
export function keepMarkerLine(line: string): TrailingMarker | null {
  const marker = trailingKeepMarker(line);
  return marker && line.slice(0, marker.start).trim() === "" ? marker : null;
}

export const kTocLine = /^\s*<!--\s*toc\s*-->\s*$/;
export const kBreadcrumbLine = /^\s*<!--\s*breadcrumb\s*-->\s*$/;
export const kColumnsComment = /^<!--\s*cols:(\d+)\s*-->/;
export const kDatabaseComment = /^<!--\s*db:(\S+?)\s*-->/;
export const kDateId = /^\d{4}-\d{2}-\d{2}$/;
