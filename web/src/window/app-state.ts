// The window's application state: one plain record, replaced as a whole on every change, so a
// view reads one consistent value. A subscriber names the fields it reads and is called only
// when at least one of them changed, so a note list does not redraw because the chat moved.

/**
 * A note as the views list it: the session's own records, handed on as they are (a list of a
 * large folder is not copied into another shape). Its preview is made when a row shows it.
 */
export interface NoteSummary {
  id: string;
  title: string;
  /** Milliseconds since 1970. */
  updatedAt: number;
  /** The note's text when the list holds it; a folder's listing holds none. */
  markdown?: string;
}

export type NotesLoad = "loading" | "ready" | "failed";
export type CloudState = "off" | "unknown" | "on" | "error" | "signed-out";

export interface FirstSession {
  notesCount: number;
  processedAny: boolean;
  processingReady: boolean;
  hidden: boolean;
  organizing: boolean;
  banner: string | null;
}

export interface AppState {
  /** The online-service client while signed in. */
  sb: unknown | null;
  currentDocId: string | null;
  currentNoteUid: string | null;
  notes: readonly NoteSummary[];
  hiddenNoteIds: readonly string[];
  notesLoad: NotesLoad;
  pendingProposals: number;
  chatEngine: unknown | null;
  editorReady: boolean;
  noteCreationPending: boolean;
  treeEpoch: number;
  cloud: CloudState;
  analyticsScope: string;
  firstSessionCited: boolean;
  firstSession: FirstSession | null;
}

export const kInitialAppState: AppState = {
  sb: null,
  currentDocId: null,
  currentNoteUid: null,
  notes: [],
  hiddenNoteIds: [],
  notesLoad: "loading",
  pendingProposals: 0,
  chatEngine: null,
  editorReady: false,
  noteCreationPending: false,
  treeEpoch: 0,
  cloud: "off",
  analyticsScope: "browser",
  firstSessionCited: false,
  firstSession: null,
};

export type AppStateField = keyof AppState;

export interface AppStateStore {
  get(): AppState;
  /** Replaces the record by a new one with these fields; nothing happens when none differs. */
  update(patch: Partial<AppState>): void;
  subscribe(fields: readonly AppStateField[], listener: (state: AppState) => void): () => void;
}

export function createAppState(initial: AppState = kInitialAppState): AppStateStore {
  let state = initial;
  const subscribers = new Set<{
    fields: readonly AppStateField[];
    listener: (state: AppState) => void;
  }>();
  return {
    get: () => state,
    update(patch) {
      const changed = (Object.keys(patch) as AppStateField[]).filter(
        (field) => !Object.is(patch[field], state[field]),
      );
      if (changed.length === 0) return;
      const before = state;
      state = { ...state, ...patch };
      for (const subscriber of Array.from(subscribers)) {
        if (subscriber.fields.some((field) => !Object.is(before[field], state[field])))
          subscriber.listener(state);
      }
    },
    subscribe(fields, listener) {
      const subscriber = { fields, listener };
      subscribers.add(subscriber);
      return () => void subscribers.delete(subscriber);
    },
  };
}
