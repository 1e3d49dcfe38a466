// Reading native failures. The native side fails with one message string; the pages look only
// for a write conflict, a missing file and a file that is not text, and show every other failure
// as it is.

/** The text of a failure: the value itself when it is text, an error's message, else its text form. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

const kConflictPrefix = "conflict:";

/**
 * The on-disk modification time carried by a `vault_write` conflict, or null when the failure is
 * no conflict. A conflict whose time cannot be read answers 0, so every conflict is a number.
 */
export function parseVaultConflict(error: unknown): number | null {
  const text = errorText(error);
  if (!text.startsWith(kConflictPrefix)) return null;
  const time = Number(text.slice(kConflictPrefix.length));
  return Number.isFinite(time) ? time : 0;
}

// "os error 2" must not match "os error 20" or "os error 24": mistaking "too many open files" for
// a missing file would let a later step overwrite a folder's identity file.
const kMissingFile = /no such file|not found|cannot find|os error 2(?!\d)/i;

/** Whether a native failure says that the file does not exist. */
export function isMissingFileError(error: unknown): boolean {
  return kMissingFile.test(errorText(error));
}

// The native read refuses a file whose bytes are not UTF-8 ("read failed: stream did not contain
// valid UTF-8") and leaves it as it is.
const kNotUtf8 = /did not contain valid utf-8/i;

/** Whether a native failure says that the file's bytes are not UTF-8 text. */
export function isNotUtf8Error(error: unknown): boolean {
  return kNotUtf8.test(errorText(error));
}
