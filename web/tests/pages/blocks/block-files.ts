// The exported files that belong to the block editor: the chunks that carry texts only its
// libraries (BlockNote, TipTap, ProseMirror, Mantine) have. Paths as the page's origin serves them.

import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const kChunks = fileURLToPath(new URL("../../../out/_next/static/chunks/", import.meta.url));
const kMarkers = ["bn-block-outer", "ProseMirror-focused", "mantine-", "tiptap"];

let found: string[] | undefined;

/** Read once per run: the export holds some 14 MB of chunks, and reading them all for each
 * address a page loaded kept the test's process busy for seconds (minutes under load). */
export function blockEditorFiles(): string[] {
  found ??= readdirSync(kChunks)
    .filter((name) => {
      const text = readFileSync(join(kChunks, name), "utf8");
      return kMarkers.some((marker) => text.includes(marker));
    })
    .map((name) => `/_next/static/chunks/${name}`);
  return found;
}
