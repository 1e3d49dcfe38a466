"use client";

// What the layout hands to the views it wraps: the window's application state and the few
// actions a view starts (open a note, make a new one, go somewhere).

import { createContext, useContext, useSyncExternalStore, useCallback, useRef } from "react";
import type { AppState, AppStateField, AppStateStore } from "@/src/window";
import { createAppState } from "@/src/window";

export interface AppFrameActions {
  openNote(id: string, options?: { newTab?: boolean }): void;
  /** Opens the note and shows it: the editor on the note's route, focused. */
  showNote(id: string, options?: { newTab?: boolean }): void;
  newNote(): void;
  reloadNotes(): void;
  /** Opens the export dialog on every note as an Obsidian vault; absent until the window is made. */
  exportEverything?(): void;
}

export interface AppFrameValue {
  state: AppStateStore;
  actions: AppFrameActions;
}

const kFallback: AppFrameValue = {
  state: createAppState(),
  actions: { openNote: () => {}, showNote: () => {}, newNote: () => {}, reloadNotes: () => {} },
};

export const AppFrameContext = createContext<AppFrameValue>(kFallback);

export const useAppFrame = () => useContext(AppFrameContext);

/** The state, re-read only when one of the named fields changed. */
export function useAppState(fields: readonly AppStateField[]): AppState {
  const { state } = useAppFrame();
  const fieldsRef = useRef(fields);
  const subscribe = useCallback(
    (listener: () => void) => state.subscribe(fieldsRef.current, listener),
    [state],
  );
  return useSyncExternalStore(subscribe, state.get, state.get);
}
