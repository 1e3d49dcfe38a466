// The window storage as the settings see it: null where the page may not use it.

import type { KeyValueStorage } from "@/src/base/storage";

export function pageStorage(): KeyValueStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}
