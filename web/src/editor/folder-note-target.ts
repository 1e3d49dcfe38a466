// A folder note's text write with the modification time the editor last saw: a file changed on
// disk since then is refused with "conflict:<time>" and the edit stays pending. The note store
// of folder roots answers the same interface; this is the write alone, for a surface opened
// straight on a file.

import type { SaveTarget } from "./autosave";

export interface FolderNoteTargetDeps {
  vaultWrite(
    vault: string,
    path: string,
    markdown: string,
    expectedMtime?: number | null,
  ): Promise<number>;
  vault: string;
  path: string;
  /** The `modified` of the read that opened the note. */
  modified: number;
}

export function createFolderNoteTarget(
  deps: FolderNoteTargetDeps,
): SaveTarget & { lastSeen(): number } {
  let lastSeen = deps.modified;
  return {
    lastSeen: () => lastSeen,
    async save(text) {
      try {
        lastSeen = await deps.vaultWrite(deps.vault, deps.path, text, lastSeen);
        return { ok: true };
      } catch (error) {
        return {
          ok: false,
          message:
            typeof error === "string"
              ? error
              : error instanceof Error
                ? error.message
                : String(error),
        };
      }
    },
  };
}
