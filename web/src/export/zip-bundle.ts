// Writing a zip of named files. fflate's streaming writer deflates one file at a time into
// chunks that become the parts of a Blob, so memory holds the archive being made and the file at
// hand, never a second copy of everything (a whole-archive `zipSync` over a large export runs the
// web process out of memory).

import { Zip, ZipDeflate } from "fflate";

export const kZipTexts = {
  emptyPath: "bundle file had an empty path",
  duplicatePath: (path: string) => `duplicate path in bundle: ${path}`,
} as const;

export const kDeflateLevel = 6;

export interface BundleFile {
  path: string;
  bytes: Uint8Array;
}

export type BundleResult = { ok: true; blob: Blob } | { ok: false; error: string };

/**
 * Zips the files in order. `pause` runs between files so a page can repaint its progress; each
 * file's bytes may be released by the caller once its turn has passed.
 */
export async function zipBundle(
  files: readonly BundleFile[] | AsyncIterable<BundleFile>,
  pause: () => Promise<void> = async () => {},
): Promise<BundleResult> {
  const parts: Uint8Array[] = [];
  let failure: string | null = null;
  const zip = new Zip((error, chunk) => {
    if (error) failure = String(error.message ?? error);
    else if (chunk.length > 0) parts.push(chunk);
  });
  const seen = new Set<string>();
  for await (const file of files as AsyncIterable<BundleFile>) {
    const path = file.path.replace(/^\/+/, "");
    if (path === "") return { ok: false, error: kZipTexts.emptyPath };
    if (seen.has(path)) return { ok: false, error: kZipTexts.duplicatePath(path) };
    seen.add(path);
    const entry = new ZipDeflate(path, { level: kDeflateLevel });
    zip.add(entry);
    entry.push(file.bytes, true);
    if (failure) return { ok: false, error: failure };
    await pause();
  }
  zip.end();
  if (failure) return { ok: false, error: failure };
  return { ok: true, blob: new Blob(parts as BlobPart[], { type: "application/zip" }) };
}
