// The storage keys of the folder roots, in one place. Every value stored under them is text.

export const kRootsKey = "orvane4:roots";
export const kLegacyMigratedKey = "orvane4:roots:legacy-migrated";
export const kLegacyUnavailableKey = "orvane4:roots:legacy-unavailable";
export const kTabsRootsKey = "orvane4:tabs:roots";
export const kCreatedAtKey = "orvane4:vault:createdAt";

export const legacyPathKey = (rootId: string) => `orvane4:roots:${rootId}:legacy-path`;
export const adoptionPendingKey = (rootId: string) => `orvane4:roots:${rootId}:adoption-pending`;
export const metadataMigratedKey = (rootId: string, userId: string | null) =>
  `orvane4:roots:${rootId}:metadata-migrated:${userId ?? "local"}`;
export const skipMarkKey = (rootId: string, key: string) =>
  `orvane4:roots:${rootId}:ui-metadata-skipped:${encodeURIComponent(key)}`;
export const rootWriterKey = (userId: string, rootId: string) =>
  `orvane4:root-writer:${userId}:${rootId}`;
/** The former per-folder tab set of a folder path. */
export const folderTabsKey = (path: string) => `orvane4:tabs:${path}`;

export type MirrorPart = "baseline" | "cursor" | "remaps";
/** A folder mirror's key; `prefix` is a folder path, its URI-encoded form, or a root id. */
export const mirrorKey = (userId: string, prefix: string, part: MirrorPart) =>
  `orvane4:mirror:${userId}:${prefix}:${part}`;
