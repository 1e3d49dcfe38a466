// The note lists' texts, in a module of their own: the sidebar's list shows the failed load too,
// and must not pull the Notes view (and its virtual list) into every page's first bundle.

export const kNotesListTexts = {
  loading: "Loading your notes…",
  failed: "Couldn't load your notes. Check your connection and reload.",
  reload: "Reload notes",
  empty: "No notes yet",
  newNote: "New note",
} as const;
