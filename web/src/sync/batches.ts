// Push batches: at most 200 notes and 8 MiB of JSON each; a note larger than that goes alone.

export const kPushMaxNotes = 200;
export const kPushMaxBytes = 8 * 1024 * 1024;

/** The items cut into consecutive batches under both bounds; `size` is an item's JSON size. */
export function cutBatches<T>(
  items: readonly T[],
  size: (item: T) => number,
  maxItems = kPushMaxNotes,
  maxBytes = kPushMaxBytes,
): T[][] {
  const batches: T[][] = [];
  let batch: T[] = [];
  let bytes = 0;
  for (const item of items) {
    const itemBytes = size(item);
    if (batch.length > 0 && (batch.length >= maxItems || bytes + itemBytes > maxBytes)) {
      batches.push(batch);
      batch = [];
      bytes = 0;
    }
    batch.push(item);
    bytes += itemBytes;
  }
  if (batch.length > 0) batches.push(batch);
  return batches;
}

/** Whether a refusal's code is a data (class 22) or integrity (class 23) error of the engine. */
export const isDataRuleCode = (code: string) => /^2[23][0-9A-Z]{3}$/.test(code);

/** The UTF-8 length of a text, without encoding it. */
export function utf8Length(text: string): number {
  let bytes = 0;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < text.length) {
      bytes += 4;
      i += 1;
    } else bytes += 3;
  }
  return bytes;
}
