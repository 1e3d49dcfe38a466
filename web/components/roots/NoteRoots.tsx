"use client";

import { useEffect, useRef, useState } from "react";
import type { RootsView } from "@/src/roots/window-roots";

export const kAddFolderLabel = "Add folder…";

interface NoteRootsProps {
  view: RootsView;
  desktop: boolean;
  onSelect(rootId: string | null): void;
  onAddFolder(): void;
}

/** The folder list: the account's own notes and each connected folder. */
export function NoteRoots({ view, desktop, onSelect, onAddFolder }: NoteRootsProps) {
  const [menuOpen, setMenuOpen] = useState(false);
  const itemRef = useRef<HTMLButtonElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (menuOpen) itemRef.current?.focus();
  }, [menuOpen]);

  const closeMenu = () => {
    setMenuOpen(false);
    buttonRef.current?.focus();
  };

  return (
    <nav className="note-roots" aria-label="Note roots">
      <ul className="note-roots-list">
        <li className="note-root-entry">
          <button type="button" className="note-root" aria-current={view.selectedId === null ? "true" : undefined} onClick={() => onSelect(null)}>
            Orvane
          </button>
          {desktop && (
            <span
              className="note-roots-add"
              onBlur={(event) => {
                // Focus leaving the button and its menu closes the menu.
                if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setMenuOpen(false);
              }}
            >
              <button
                ref={buttonRef}
                type="button"
                aria-haspopup="menu"
                aria-expanded={menuOpen}
                onClick={() => setMenuOpen((open) => !open)}
              >
                Add
              </button>
              {menuOpen && (
                <div role="menu" className="note-roots-menu" onKeyDown={(event) => event.key === "Escape" && closeMenu()}>
                  <button
                    ref={itemRef}
                    type="button"
                    role="menuitem"
                    onClick={() => {
                      setMenuOpen(false);
                      onAddFolder();
                    }}
                  >
                    {kAddFolderLabel}
                  </button>
                </div>
              )}
            </span>
          )}
        </li>
        {view.roots.map((root) => (
          <li key={root.id} className="note-root-entry" data-root-id={root.id}>
            <button
              type="button"
              className="note-root"
              title={root.path}
              aria-current={view.selectedId === root.id ? "true" : undefined}
              onClick={() => onSelect(root.id)}
            >
              {root.name}
            </button>
          </li>
        ))}
      </ul>
      {view.error !== null && (
        <p role="alert" className="note-roots-error">
          {view.error}
        </p>
      )}
    </nav>
  );
}
