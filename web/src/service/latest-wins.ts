// Answers to older requests are dropped: only the newest request started through one
// `latestWins` answers with its value; one overtaken by a newer request answers as stale, so a
// slow answer never overwrites a newer one.

export type Latest<T> = { current: true; value: T } | { current: false };

export interface LatestWins {
  run<T>(task: () => Promise<T>): Promise<Latest<T>>;
  /** Makes every request started so far stale (the view they were for went away). */
  drop(): void;
}

export function latestWins(): LatestWins {
  let newest = 0;
  return {
    async run<T>(task: () => Promise<T>): Promise<Latest<T>> {
      const mine = ++newest;
      const value = await task();
      return mine === newest ? { current: true, value } : { current: false };
    },
    drop() {
      newest += 1;
    },
  };
}
