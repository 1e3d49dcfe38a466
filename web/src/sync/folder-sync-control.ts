// Turning a folder root's sync on and off for the signed-in account: connecting the root to the
// account (this device's writer credential), activating it with its note count, deactivating it,
// and the root's `sync` and state as each step leaves them. Changes run one at a time; every user
// change moves an epoch, and a change begun for an older epoch stops at its next step with
// "Account changed", so no credential of one user is written under another.
//
// The folder mirrors themselves are behind `FolderMirrors`: this starts and stops them.

import type { KeyValueStorage } from "../base/storage";
import {
  activateRootOnline,
  connectRootOnline,
  deactivateRootOnline,
  kSignInToSyncText,
  readStoredRootWriter,
  writeStoredRootWriter,
  type FolderRoot,
  type RootService,
  type RootWriter,
} from "../roots";

export const kAccountChangedText = "Account changed";
export const kForeignFolderText = "Folder belongs to another account";
export const kSyncUnavailableText = "Sync unavailable";
const kWriterRevoked = "root_writer_revoked";

/** What the activation answered: the service's notes of the root and its clock. */
export interface Activation {
  generation: number;
  serverNowMs: number;
  documents: unknown[];
}

export interface FolderMirrors {
  /** Starts the root's mirror; with an activation, its restoration is seeded from it first. */
  start(uid: string, root: FolderRoot, credential: RootWriter, activation: Activation | null): void;
  stop(rootId: string): void;
  stopAll(): void;
  /** Removes the root's mirror state of that user (`restoreOnly`: the pending restoration). */
  forget(uid: string, rootId: string, restoreOnly: boolean): void;
}

export interface FolderSyncControlDeps {
  userId(): string | null;
  service(): RootService | null;
  storage: KeyValueStorage;
  patchRoot(id: string, changes: Partial<FolderRoot>): Promise<unknown>;
  /** The number of syncable notes in the root's folder. */
  countNotes(root: FolderRoot): Promise<number>;
  mirrors: FolderMirrors;
}

export interface FolderSyncControl {
  setSync(root: FolderRoot, on: boolean, takeover: boolean): Promise<void>;
  /** The signed-in user changed: every mirror stops, and the new user's synced roots start. */
  userChanged(roots: readonly FolderRoot[]): void;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function createFolderSyncControl(deps: FolderSyncControlDeps): FolderSyncControl {
  let epoch = 0;
  let tail: Promise<unknown> = Promise.resolve();
  const serial = <T>(work: () => Promise<T>): Promise<T> => {
    const turn = tail.then(work);
    tail = turn.catch(() => undefined);
    return turn;
  };

  const turnOn = async (root: FolderRoot, takeover: boolean, uid: string, check: () => void) => {
    const service = deps.service();
    if (!service) throw new Error(kSignInToSyncText);
    deps.mirrors.stop(root.id);
    const { credential } = await connectRootOnline(service, root, uid, deps.storage, takeover);
    check();
    await deps.patchRoot(root.id, { sync: true, state: "restoring" });
    const count = await deps.countNotes(root);
    check();
    const answer = (await activateRootOnline(service, root, credential, count)) as Record<
      string,
      unknown
    > | null;
    check();
    if (answer?.active !== true) return;
    const generation = Number.isInteger(answer.generation)
      ? (answer.generation as number)
      : credential.generation;
    const current = { writer: credential.writer, generation };
    writeStoredRootWriter(deps.storage, uid, root.id, current);
    deps.mirrors.start(uid, root, current, {
      generation,
      serverNowMs: typeof answer.serverNowMs === "number" ? answer.serverNowMs : 0,
      documents: Array.isArray(answer.documents) ? answer.documents : [],
    });
  };

  const turnOff = async (root: FolderRoot, uid: string, check: () => void) => {
    deps.mirrors.stop(root.id);
    if (root.state === "revoked") {
      writeStoredRootWriter(deps.storage, uid, root.id, null);
      deps.mirrors.forget(uid, root.id, false);
      await deps.patchRoot(root.id, { sync: false, state: "local" });
      return;
    }
    const credential = readStoredRootWriter(deps.storage, uid, root.id);
    if (root.sync && !credential) throw new Error(kForeignFolderText);
    if (credential) {
      const service = deps.service();
      if (!service) throw new Error(kSignInToSyncText);
      const answer = (await deactivateRootOnline(service, root, credential)) as Record<
        string,
        unknown
      > | null;
      check();
      if (Number.isInteger(answer?.generation))
        writeStoredRootWriter(deps.storage, uid, root.id, {
          writer: credential.writer,
          generation: answer!.generation as number,
        });
    }
    deps.mirrors.forget(uid, root.id, true);
    await deps.patchRoot(root.id, { sync: false, state: "local" });
  };

  return {
    setSync: (root, on, takeover) =>
      serial(async () => {
        const uid = deps.userId();
        if (uid === null) {
          if (on) throw new Error(kSignInToSyncText);
          await deps.patchRoot(root.id, { sync: false, state: "local" });
          return;
        }
        const mine = epoch;
        const check = () => {
          if (mine !== epoch || deps.userId() !== uid) throw new Error(kAccountChangedText);
        };
        try {
          if (on) await turnOn(root, takeover, uid, check);
          else await turnOff(root, uid, check);
        } catch (error) {
          const message = messageOf(error);
          // What the user must answer or do is handed on as it is.
          if (
            message === kAccountChangedText ||
            message === kForeignFolderText ||
            message === kSignInToSyncText ||
            (error as { code?: string }).code === "root_connected_elsewhere"
          )
            throw error;
          if (message.includes(kWriterRevoked)) {
            writeStoredRootWriter(deps.storage, uid, root.id, null);
            await deps.patchRoot(root.id, { state: "revoked" });
          } else if (on) {
            await deps.patchRoot(root.id, { state: "error" });
          }
          throw new Error(kSyncUnavailableText, { cause: error });
        }
      }),
    userChanged(roots) {
      epoch += 1;
      deps.mirrors.stopAll();
      const uid = deps.userId();
      if (uid === null) return;
      for (const root of roots) {
        if (!root.sync || root.state === "unavailable") continue;
        const credential = readStoredRootWriter(deps.storage, uid, root.id);
        if (credential) deps.mirrors.start(uid, root, credential, null);
      }
    },
  };
}
