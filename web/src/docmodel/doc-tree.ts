// Folder tree of note records, by the path in their ids.

import type { NoteRecord } from "./types";

export type DocTreeNode = { name: string; path: string; dirs: DocTreeNode[]; files: NoteRecord[] };

const kNoteSuffix = /\.(?:md|markdown|mdown|mkd|mdtext|mdx)$/i;

/** Path of a record in its folder: a folder note id ("fr:<root>/<path>") less its root. */
function recordPath(id: string): string {
  if (!id.startsWith("fr:")) return id;
  const slash = id.indexOf("/");
  return slash < 0 ? "" : id.slice(slash + 1);
}

function lastSegment(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

/**
 * A note's title from its file name (the native listing's `title`): the name without a Markdown
 * extension, or "Untitled" when that leaves nothing. The one title rule of the pages.
 */
export function titleOfName(name: string): string {
  const stem = String(name ?? "").replace(kNoteSuffix, "");
  return stem === "" ? "Untitled" : stem;
}

/** The title of the file at a path: `titleOfName` of its last segment. */
export function stemOf(path: string): string {
  return titleOfName(lastSegment(String(path ?? "")));
}

export function buildDocTree(records: readonly NoteRecord[], sort = false): DocTreeNode {
  const root: DocTreeNode = { name: "", path: "", dirs: [], files: [] };
  const folders = new Map<string, DocTreeNode>([["", root]]);
  for (const record of records) {
    const segments = recordPath(record.id).split("/");
    let node = root;
    let prefix = "";
    for (const segment of segments.slice(0, -1)) {
      prefix = prefix === "" ? segment : `${prefix}/${segment}`;
      let child = folders.get(prefix);
      if (!child) {
        child = { name: segment, path: prefix, dirs: [], files: [] };
        folders.set(prefix, child);
        node.dirs.push(child);
      }
      node = child;
    }
    node.files.push(record);
  }
  if (sort) {
    const fileKey = (record: NoteRecord) => lastSegment(record.id).toLowerCase();
    for (const node of folders.values()) {
      node.dirs.sort((a, b) => a.name.localeCompare(b.name));
      node.files.sort((a, b) => fileKey(a).localeCompare(fileKey(b)));
    }
  }
  return root;
}
