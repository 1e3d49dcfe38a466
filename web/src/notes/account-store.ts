// The signed-in account's notes as a note store of the window: the account store's cache,
// read at once. Lists never wait for a sync cycle (the shell's store syncs on its own timers and
// the window lists again when a cycle settles), so a window offline still shows its notes.

import type { NoteRecord } from "../docmodel";
import type { CloudStore } from "../sync";
import type { NoteStore } from "./stores";

export function accountNoteStore(store: CloudStore): NoteStore {
  return {
    list: async () => store.cachedList(),
    get: async (id) => store.get(id) ?? null,
    put: async (record: NoteRecord) => store.put(record),
    remove: async (id) => store.remove(id),
  };
}
