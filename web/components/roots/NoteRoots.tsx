"use client";

import { useEffect, useRef, useState } from "react";
import type { RootsView } from "@/src/roots/window-roots";

export const kAddFolderLabel = "Add folder…";

interface NoteRootsProps {
  view: RootsView;
  desktop: boolean;
  onSelect(rootId: string | null): void;
  onAddFolder(): void;
  /** Opens a listed file in the note surface. */
  onOpenFile?(docId: string, path: string): void;
}

/** The folder list: the account's own notes, each connected folder, the selected one's files. */
export function NoteRoots({ view, desktop, onSelect, onAddFolder, onOpenFile }: NoteRootsProps) {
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
      {view.files !== null && (
        <ul className="root-files" aria-label="Folder files">
          {view.files.map((file) => (
            <li key={file.docId} data-doc-id={file.docId}>
              {onOpenFile ? (
                <button type="button" className="root-file-path" onClick={() => onOpenFile(file.docId, file.path)}>
                  {file.path}
                </button>
              ) : (
                <span className="root-file-path">{file.path}</span>
              )}{" "}
              <code className="root-file-id">{file.docId}</code>
            </li>
          ))}
        </ul>
      )}
    </nav>
  );
}
