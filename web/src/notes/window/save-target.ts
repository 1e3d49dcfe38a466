// The note surface's autosave target: the session writes the text the surface hands it, with
// the last-seen time of the open note. A failure shows in the session's view (the conflict bar,
// the status), so the outcome carries no message of its own.

import type { SaveTarget } from "../../base/autosave";
import type { NoteSession } from "./note-session";

export function sessionSaveTarget(session: Pick<NoteSession, "save">): SaveTarget {
  return {
    save: async (text) =>
      (await session.save(text)) ? { ok: true } : { ok: false, message: null },
  };
}
