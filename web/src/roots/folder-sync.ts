// What the roots manager asks of folder synchronisation with the online account: turning a
// root's sync on and off, its folder mirror, and the account's part of the roots. Until the
// folder mirrors exist, `signedOutFolderSync` stands in: no account is signed in, so turning
// sync on is refused with "Sign in to sync" and turning it off only writes the root back to
// "local".

import type { FolderRoot } from "./registry";

export const kSignInToSyncText = "Sign in to sync";

/** A root's folder mirror, as the note session's save path sees it. */
export type FolderMirror = object;

export interface FolderSync {
  /** The signed-in account's user id; null when signed out. */
  userId(): string | null;
  /**
   * Turns synchronisation of the root on or off and writes the root's new `sync` and state.
   * Refusals carry a `code` ("root_connected_elsewhere" when another device holds the folder).
   */
  setSync(root: FolderRoot, on: boolean, takeover: boolean): Promise<void>;
  /** Re-reads the account; off the desktop answers the account's active roots (empty when signed out). */
  reload(): Promise<FolderRoot[]>;
  stopMirror(rootId: string): void;
  restartMirror(root: FolderRoot): void;
  /** Forgets the root's mirror restore key of the signed-in account. */
  forgetRestoreKey(rootId: string): void;
  mirrorFor(noteId: string): FolderMirror | null;
  dispose(): void;
}

export interface SignedOutSyncDeps {
  /** Writes changes into a registered root (the registry's `patchRoot`). */
  patchRoot(id: string, changes: Partial<FolderRoot>): Promise<unknown>;
}

export function signedOutFolderSync(deps: SignedOutSyncDeps): FolderSync {
  return {
    userId: () => null,
    async setSync(root, on) {
      if (on) throw new Error(kSignInToSyncText);
      await deps.patchRoot(root.id, { sync: false, state: "local" });
    },
    reload: async () => [],
    stopMirror() {},
    restartMirror() {},
    forgetRestoreKey() {},
    mirrorFor: () => null,
    dispose() {},
  };
}
