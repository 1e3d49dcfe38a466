"use client";

import {
  SearchQuery,
  closeSearchPanel,
  findNext,
  findPrevious,
  openSearchPanel,
  setSearchQuery,
} from "@codemirror/search";
import { EditorSelection } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { useEffect, useRef, useState } from "react";

export const kFindTexts = {
  label: "Find in note",
  next: "Find next",
  close: "Close find",
} as const;
/** The input takes the focus this long after opening, once the editor has let it go. */
export const kFindFocusDelayMs = 30;

/** The found match sits a third of the way down the view. */
function scrollMatchToThird(view: EditorView) {
  const { from } = view.state.selection.main;
  view.dispatch({
    effects: EditorView.scrollIntoView(from, {
      y: "start",
      yMargin: view.scrollDOM.clientHeight / 3,
    }),
  });
}

function applyQuery(view: EditorView, text: string) {
  const query = new SearchQuery({ search: text, caseSensitive: false, literal: true });
  view.dispatch({ effects: setSearchQuery.of(query) });
  if (text === "" || query.getCursor(view.state).next().done) {
    const head = view.state.selection.main.head;
    view.dispatch({ selection: EditorSelection.cursor(head) });
  }
}

interface FindBarProps {
  view: EditorView;
  initialQuery: string;
  onClose(): void;
  /** Another editor's find (the block editor's): next or previous from its selection. */
  find?(query: string, backwards: boolean): boolean;
  /** Puts the focus back in that other editor when the bar closes. */
  focus?(): void;
}

/** Find in note: the editor's own search with its panel hidden, driven from this bar. */
export function FindBar({ view, initialQuery, onClose, find, focus }: FindBarProps) {
  const [query, setQuery] = useState(initialQuery);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    openSearchPanel(view);
    applyQuery(view, initialQuery);
    const timer = setTimeout(() => {
      input.current?.focus();
      input.current?.select();
    }, kFindFocusDelayMs);
    return () => clearTimeout(timer);
  }, [view, initialQuery]);

  const step = (forward: boolean) => {
    if (query === "") return;
    if (find) return void find(query, !forward);
    (forward ? findNext : findPrevious)(view);
    scrollMatchToThird(view);
  };
  const close = () => {
    view.dispatch({ effects: setSearchQuery.of(new SearchQuery({ search: "" })) });
    closeSearchPanel(view);
    // The other editor first: closing forgets the match it goes back to.
    if (focus) focus();
    onClose();
    if (!focus) view.focus();
  };

  return (
    <div className="find-bar" role="search">
      <input
        ref={input}
        type="search"
        aria-label={kFindTexts.label}
        placeholder={kFindTexts.label}
        value={query}
        onChange={(event) => {
          setQuery(event.target.value);
          applyQuery(view, event.target.value);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            step(!event.shiftKey);
          } else if (event.key === "Escape") {
            event.preventDefault();
            close();
          }
        }}
      />
      <button
        type="button"
        title={kFindTexts.next}
        aria-label={kFindTexts.next}
        onClick={() => step(true)}
      >
        ↓
      </button>
      <button type="button" title={kFindTexts.close} aria-label={kFindTexts.close} onClick={close}>
        ×
      </button>
    </div>
  );
}
