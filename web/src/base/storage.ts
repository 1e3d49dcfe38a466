// The page's key-value storage as every module sees it: the webview's persistent storage shared
// by the application's windows, or a map in tests. Reading or writing it can fail (private
// modes, a full quota); `readStored` and `writeStored` are the forms that never do.

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/** The stored text, or null when there is none or the storage cannot be read. */
export function readStored(storage: KeyValueStorage | null, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores `value` under `key`; null removes the key. A storage that refuses keeps nothing. */
export function writeStored(
  storage: KeyValueStorage | null,
  key: string,
  value: string | null,
): void {
  try {
    if (value === null) storage?.removeItem(key);
    else storage?.setItem(key, value);
  } catch {
    // A storage that refuses keeps the default next time.
  }
}
