// The exported files that belong to the block editor: the chunks that carry texts only its
// libraries (BlockNote, TipTap, ProseMirror, Mantine) have. Paths as the page's origin serves them.

import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const kChunks = fileURLToPath(new URL("../../../out/_next/static/chunks/", import.meta.url));
const kMarkers = ["bn-block-outer", "ProseMirror-focused", "mantine-", "tiptap"];

export function blockEditorFiles(): string[] {
  return readdirSync(kChunks)
    .filter((name) =>
      kMarkers.some((marker) => readFileSync(join(kChunks, name), "utf8").includes(marker)),
    )
    .map((name) => `/_next/static/chunks/${name}`);
}
