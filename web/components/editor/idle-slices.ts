// Idle callbacks that report at most a short slice left. CodeMirror's background parse works
// until the idle deadline it is handed (less 5 ms, never under 25 ms) and then hands the editor
// its tree, which redraws and rebuilds live preview's blocks in the same task; with the 50 ms an
// engine grants an idle page, that task ran past 50 ms, and a key pressed meanwhile waited for
// it. Reporting less time left ends each slice sooner; the parse goes on in the next idle period.
// The page's other idle work sees the same shorter deadline, which only makes its pieces smaller.

/** The most time an idle callback is told it has. */
export const kIdleSliceMs = 20;

let installed = false;

/** Wraps the page's `requestIdleCallback` once; a page without it is left alone. */
export function shortenIdleSlices(target: typeof globalThis = globalThis): void {
  if (installed || typeof target.requestIdleCallback !== "function") return;
  installed = true;
  const request = target.requestIdleCallback.bind(target);
  target.requestIdleCallback = (callback, options) =>
    request(
      (deadline) =>
        callback({
          didTimeout: deadline.didTimeout,
          timeRemaining: () => Math.min(kIdleSliceMs, deadline.timeRemaining()),
        }),
      options,
    );
}
