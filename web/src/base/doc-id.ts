// Folder document ids: "fr:", the root id in lower case, "/", and the note's path inside the
// folder. Ids travel to other devices, so the path rules are the same on every system: a path
// that another system would read as absolute or as leaving the folder forms no id, even where
// this one could hold such a name.

export const kInvalidFolderRootText = "Invalid folder root";
export const kInvalidFolderPathText = "Invalid folder path";
export const kOutsideFolderRootText = "outside_folder_root";

export const kFolderDocIdPrefix = "fr:";

const kUuid = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/** A UUID in the 8-4-4-4-12 hexadecimal form, in either case. */
export function isUuid(value: unknown): value is string {
  return typeof value === "string" && kUuid.test(value);
}

/** Whether a path relative to a folder may form a folder document id. */
export function isFolderRelativePath(path: string): boolean {
  if (path === "" || path.startsWith("/") || path.includes("\\") || path.includes("\0"))
    return false;
  if (/^[A-Za-z]:/.test(path)) return false;
  return path.split("/").every((segment) => segment !== "" && segment !== "." && segment !== "..");
}

export function makeFolderDocId(rootId: string, relativePath: string): string {
  if (!isUuid(rootId)) throw new Error(kInvalidFolderRootText);
  if (!isFolderRelativePath(relativePath)) throw new Error(kInvalidFolderPathText);
  return `${kFolderDocIdPrefix}${rootId.toLowerCase()}/${relativePath}`;
}

export interface FolderDocRef {
  rootId: string;
  path: string;
}

/** The root id (lower case) and path of a valid folder document id, else null; never fails. */
export function parseFolderDocId(id: string): FolderDocRef | null {
  if (typeof id !== "string" || !id.startsWith(kFolderDocIdPrefix)) return null;
  const rest = id.slice(kFolderDocIdPrefix.length);
  const slash = rest.indexOf("/");
  if (slash < 0) return null;
  const rootId = rest.slice(0, slash);
  const path = rest.slice(slash + 1);
  if (!isUuid(rootId) || !isFolderRelativePath(path)) return null;
  return { rootId: rootId.toLowerCase(), path };
}

/** The path of an id that belongs to the root; fails with "outside_folder_root" otherwise. */
export function folderDocPath(rootId: string, id: string): string {
  const parsed = parseFolderDocId(id);
  if (!parsed || parsed.rootId !== rootId.toLowerCase()) throw new Error(kOutsideFolderRootText);
  return parsed.path;
}
