// The note editor until the Markdown editor exists: a plain text area's text and composing state
// behind the editor interface the window's note logic uses. React reads it through `subscribe`.

import type { EditorPort } from "./ports";

export interface TextAreaEditor extends EditorPort {
  subscribe(listener: () => void): () => void;
  /** The user typed: the text area's new value. */
  input(text: string): void;
  setComposing(composing: boolean): void;
}

export function createTextAreaEditor(): TextAreaEditor {
  let text = "";
  let composing = false;
  const listeners = new Set<() => void>();
  const changed = () => {
    for (const listener of listeners) listener();
  };
  return {
    text: () => text,
    setText(next) {
      text = next;
      changed();
    },
    input(next) {
      text = next;
      changed();
    },
    composing: () => composing,
    setComposing(next) {
      composing = next;
    },
    renameFieldOpen: () => false,
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}
