// At most one run at a time and one waiting: asks made while a run is going share the one run
// that follows it. A refresh re-lists every root, so stacking one per change batch would pile up
// listings of a large folder.

export function coalesce(run: () => Promise<void>): () => Promise<void> {
  let running: Promise<void> | null = null;
  let queued: Promise<void> | null = null;
  const ask = (): Promise<void> => {
    if (!running) {
      running = run().finally(() => {
        running = null;
      });
      return running;
    }
    queued ??= running
      .catch(() => undefined)
      .then(() => {
        queued = null;
        return ask();
      });
    return queued;
  };
  return ask;
}

/** Work done strictly one after another, in the order asked; a failure does not stop the queue. */
export function serialQueue(): <T>(work: () => Promise<T>) => Promise<T> {
  let tail: Promise<unknown> = Promise.resolve();
  return (work) => {
    const turn = tail.then(work);
    tail = turn.catch(() => undefined);
    return turn;
  };
}
