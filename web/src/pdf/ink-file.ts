// Reading an ink file. Anything but a JSON list gives no strokes, silently: ink is an extra on
// top of the PDF and never stops it from opening.

import { isStroke, type Stroke } from "./stroke";

/**
 * The strokes of an ink file's text. Entries that cannot be drawn are left out (they would
 * break drawing), so the next save keeps only drawable strokes.
 */
export function parseInkFile(text: string): Stroke[] {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  return Array.isArray(value) ? value.filter(isStroke) : [];
}

export const serializeInk = (strokes: readonly Stroke[]): string => JSON.stringify(strokes);
