// One lock around every read-modify-write of the root registry. Windows share the storage, so a
// page queue alone would let two windows replace each other's entries: where the browser has Web
// Locks, each turn of the queue also holds the lock `orvane4:roots`, which spans windows. The
// lock is not re-entrant: work that runs under it calls the unlocked forms, never the locked
// ones. It is never held across a dialog.

export const kRootsLockName = "orvane4:roots";

/** The part of `navigator.locks` used here. */
export interface LockManagerLike {
  request<T>(name: string, callback: () => Promise<T>): Promise<T>;
}

export type RootsLock = <T>(work: () => Promise<T>) => Promise<T>;

export function createRootsLock(locks: () => LockManagerLike | undefined): RootsLock {
  let tail: Promise<unknown> = Promise.resolve();
  return <T>(work: () => Promise<T>): Promise<T> => {
    const turn = tail.then(() => {
      const manager = locks();
      return manager ? manager.request(kRootsLockName, work) : work();
    });
    // The next turn waits for this one to settle, whatever its outcome.
    tail = turn.catch(() => undefined);
    return turn;
  };
}
