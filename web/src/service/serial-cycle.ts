// One cycle of an engine at a time. A request while a cycle runs asks for exactly one more
// cycle, however many requests arrive meanwhile; every caller is answered by a cycle that
// started after its request, so no caller takes a result that predates what it asked for. A
// cycle that fails answers its own callers with that failure and the engine goes on.

export interface SerialCycle<T> {
  request(): Promise<T>;
  /** Whether a cycle is running now. */
  busy(): boolean;
}

interface Waiters<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

function waiters<T>(): Waiters<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export function serialCycle<T>(cycle: () => Promise<T>): SerialCycle<T> {
  let running = false;
  let next: Waiters<T> | null = null;

  const start = (answer: Waiters<T>) => {
    running = true;
    let done: Promise<T>;
    try {
      done = Promise.resolve(cycle());
    } catch (error) {
      done = Promise.reject(error);
    }
    done.then(answer.resolve, answer.reject).finally(() => {
      running = false;
      const queued = next;
      next = null;
      if (queued) start(queued);
    });
  };

  return {
    request() {
      if (running) {
        next ??= waiters<T>();
        return next.promise;
      }
      const answer = waiters<T>();
      start(answer);
      return answer.promise;
    },
    busy: () => running,
  };
}
