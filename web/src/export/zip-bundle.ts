// Writing a zip of named files. fflate's streaming writer deflates one file at a time, and its
// output is folded into a Blob every few megabytes, so memory holds the archive made so far and
// the file at hand, never a second copy of everything (a whole-archive `zipSync` over a large
// export runs the web process out of memory). A file's bytes may be dropped once it is added.

import { Zip, ZipDeflate } from "fflate";

export const kZipTexts = {
  emptyPath: "bundle file had an empty path",
  duplicatePath: (path: string) => `duplicate path in bundle: ${path}`,
} as const;

export const kDeflateLevel = 6;
export const kFoldBytes = 8 * 1024 * 1024;

export interface BundleFile {
  path: string;
  bytes: Uint8Array;
}

export type BundleResult = { ok: true; blob: Blob } | { ok: false; error: string };

/** A zip written file by file; the first fault sticks and every later call reports it. */
export class ZipWriter {
  private readonly zip: Zip;
  private readonly seen = new Set<string>();
  private blob = new Blob([]);
  private pending: Uint8Array[] = [];
  private pendingBytes = 0;
  private failure: string | null = null;

  /** `foldBytes`: how much output is gathered before it joins the Blob (tests fold sooner). */
  constructor(private readonly foldBytes = kFoldBytes) {
    this.zip = new Zip((error, chunk) => {
      if (error) this.failure ??= String(error.message ?? error);
      else if (chunk.length > 0) {
        this.pending.push(chunk);
        this.pendingBytes += chunk.length;
        if (this.pendingBytes >= this.foldBytes) this.fold();
      }
    });
  }

  private fold() {
    this.blob = new Blob([this.blob, ...(this.pending as BlobPart[])]);
    this.pending = [];
    this.pendingBytes = 0;
  }

  /** Adds one file; answers the fault, or null. A leading "/" is dropped from the path. */
  add(file: BundleFile): string | null {
    if (this.failure) return this.failure;
    const path = file.path.replace(/^\/+/, "");
    if (path === "") return (this.failure = kZipTexts.emptyPath);
    if (this.seen.has(path)) return (this.failure = kZipTexts.duplicatePath(path));
    this.seen.add(path);
    const entry = new ZipDeflate(path, { level: kDeflateLevel });
    this.zip.add(entry);
    entry.push(file.bytes, true);
    return this.failure;
  }

  finish(): BundleResult {
    if (!this.failure) this.zip.end();
    if (this.failure) return { ok: false, error: this.failure };
    this.fold();
    return { ok: true, blob: new Blob([this.blob], { type: "application/zip" }) };
  }
}

/** Zips the files in order; `pause` runs between files so a page can repaint its progress. */
export async function zipBundle(
  files: readonly BundleFile[],
  pause: () => Promise<void> = async () => {},
  foldBytes = kFoldBytes,
): Promise<BundleResult> {
  const writer = new ZipWriter(foldBytes);
  for (const file of files) {
    const fault = writer.add(file);
    if (fault) return { ok: false, error: fault };
    await pause();
  }
  return writer.finish();
}
