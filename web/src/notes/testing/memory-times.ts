// Creation times in memory, with the book's rules (first time wins, moves, forgets), for tests
// that run on a fake clock, where the IndexedDB stand-in's own scheduling would stall.

import type { CreationTimeBook } from "../../roots";

export function memoryTimeBook(): CreationTimeBook & { all: Map<string, Map<string, number>> } {
  const all = new Map<string, Map<string, number>>();
  const of = (folder: string) => {
    let times = all.get(folder);
    if (!times) all.set(folder, (times = new Map()));
    return times;
  };
  return {
    all,
    timesOf: async (folder) => of(folder),
    timesIfRead: (folder) => all.get(folder),
    timeOf: async (folder, id) => all.get(folder)?.get(id),
    async record(folder, times) {
      const map = of(folder);
      for (const [id, ms] of times) if (!map.has(id)) map.set(id, ms);
    },
    async forget(folder, id) {
      of(folder).delete(id);
    },
    async copyFolder(from, to) {
      if (from === to) return;
      const target = of(to);
      for (const [id, ms] of of(from)) if (!target.has(id)) target.set(id, ms);
    },
    async move(folder, from, to) {
      const map = of(folder);
      const ms = map.get(from);
      if (ms === undefined || from === to) return;
      map.delete(from);
      map.set(to, ms);
    },
  };
}
