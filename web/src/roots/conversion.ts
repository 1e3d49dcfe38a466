// One-time conversions of stored page data for a root. A conversion that fails is marked and not
// tried again (in this page at once, in storage when storage takes the mark); one that succeeds
// leaves no mark and runs again next time, so each must be idempotent.

import { skipMarkKey } from "./keys";
import type { KeyValueStorage } from "../base/storage";

export const kMetadataIncompleteText = "Folder metadata migration incomplete";

export type RunConversion = (rootId: string, key: string, convert: () => void) => void;

export function createConversions(
  storage: () => KeyValueStorage,
  warn: (text: string, error: unknown) => void,
): RunConversion {
  const skippedHere = new Set<string>();
  return (rootId, key, convert) => {
    const mark = skipMarkKey(rootId, key);
    if (skippedHere.has(mark)) return;
    try {
      if (storage().getItem(mark) === "true") return;
    } catch {
      // An unreadable mark: try the conversion; its own failure is handled below.
    }
    try {
      convert();
    } catch (error) {
      skippedHere.add(mark);
      try {
        storage().setItem(mark, "true");
      } catch {
        // The page's mark still holds for this page.
      }
      warn(kMetadataIncompleteText, error);
    }
  };
}
