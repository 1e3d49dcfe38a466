"use client";

import Link from "next/link";
import { pageTitleOf } from "@/src/window";
import { useAppState } from "./app-context";
import { SearchPopover } from "./SearchPopover";

interface TopBarProps {
  editorRoute: boolean;
  path: string;
  /** The open note's folders, then its title. */
  crumbs: readonly string[];
  phone: boolean;
  searchOpen: boolean;
  onSearchOpen(open: boolean): void;
  onToggleSidebar(): void;
  onOpenNote(id: string): void;
  onAllResults(query: string): void;
}

export function TopBar(props: TopBarProps) {
  const state = useAppState(["notes", "editorReady"]);
  return (
    <header className="top-bar app-chrome">
      {props.phone && (
        <Link prefetch={false} href="/app/notes" className="top-bar-back" aria-label="Back">
          ‹
        </Link>
      )}
      <button
        type="button"
        className="top-bar-button"
        aria-label="Toggle sidebar"
        onClick={props.onToggleSidebar}
      >
        ☰
      </button>
      {props.editorRoute ? (
        <nav className="breadcrumb" aria-label="Breadcrumb">
          {props.crumbs.join(" / ")}
        </nav>
      ) : (
        <h1 className="page-title">{pageTitleOf(props.path)}</h1>
      )}
      <SearchPopover
        open={props.searchOpen}
        notes={state.notes}
        editorReady={state.editorReady}
        onOpenChange={props.onSearchOpen}
        onOpenNote={props.onOpenNote}
        onAllResults={props.onAllResults}
      />
      {/* The note actions slot. */}
      <div className="note-actions-slot" data-slot="note-actions" />
    </header>
  );
}
