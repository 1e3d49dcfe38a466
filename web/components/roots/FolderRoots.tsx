"use client";

import { type RootsView, rootStateLabel, rootTooltip } from "@/src/roots";
import { ConnectSheet } from "./ConnectSheet";
import { MenuButton } from "./MenuButton";
import "./folder-roots.css";

export const kAddFolderLabel = "Add folder…";

export interface FolderRootsActions {
  select(rootId: string | null): void;
  addFolder(): void;
  toggleSync(rootId: string): void;
  reveal(rootId: string): void;
  disconnect(rootId: string): void;
  setSheetSync(on: boolean): void;
  closeSheet(): void;
  connectSheet(): void;
}

interface FolderRootsProps {
  view: RootsView;
  desktop: boolean;
  actions: FolderRootsActions;
}

/** The folder list of the sidebar: the account's own notes, then every root, with the connect sheet. */
export function FolderRoots({ view, desktop, actions }: FolderRootsProps) {
  // Off the desktop only the roots synchronised with the account are listed, read-only.
  const roots = desktop ? view.roots : view.roots.filter((root) => root.sync);
  return (
    <nav className="note-roots" aria-label="Note roots">
      <ul className="note-roots-list">
        <li className="note-root-entry">
          <button
            type="button"
            className="note-root"
            aria-current={view.selectedId === null ? "true" : undefined}
            onClick={() => actions.select(null)}
          >
            Orvane
          </button>
          {desktop && (
            <MenuButton
              label="Add"
              className="note-roots-add"
              items={[
                { label: kAddFolderLabel, onSelect: actions.addFolder, disabled: view.adding },
              ]}
            >
              Add
            </MenuButton>
          )}
        </li>
        {roots.map((root) => {
          const git = view.gitByRoot[root.id];
          const label = rootStateLabel(root);
          const busy = view.busyRootId === root.id;
          return (
            <li key={root.id} className="note-root-entry" data-root-id={root.id}>
              <button
                type="button"
                className="note-root"
                title={rootTooltip(root, git?.branch)}
                aria-current={view.selectedId === root.id ? "true" : undefined}
                onClick={() => actions.select(root.id)}
              >
                <span className="root-folder-mark" aria-hidden="true">
                  ▸
                </span>
                <span className="root-name">{root.name}</span>
                {git && git.changed.length > 0 && (
                  <span
                    className="root-changed"
                    role="img"
                    aria-label="Changed files"
                    title="Changed files"
                  />
                )}
                {((git && git.branch !== "") || label !== "") && (
                  <span className="root-meta">
                    {git && git.branch !== "" && <span className="root-branch">{git.branch}</span>}
                    {label !== "" && <span className="root-state">{label}</span>}
                  </span>
                )}
              </button>
              {desktop && (
                <MenuButton
                  label={`${root.name} options`}
                  className="root-options"
                  items={[
                    {
                      label: "Sync",
                      checked: root.sync,
                      disabled: busy,
                      onSelect: () => actions.toggleSync(root.id),
                    },
                    {
                      label: "Reveal in Finder",
                      disabled: busy,
                      onSelect: () => actions.reveal(root.id),
                    },
                    {
                      label: "Disconnect",
                      disabled: busy,
                      onSelect: () => actions.disconnect(root.id),
                    },
                  ]}
                >
                  ⋯
                </MenuButton>
              )}
            </li>
          );
        })}
      </ul>
      {view.registryError !== null && (
        <p role="alert" className="note-roots-error">
          {view.registryError}
        </p>
      )}
      {view.sheet && (
        <ConnectSheet
          sheet={view.sheet}
          onSync={actions.setSheetSync}
          onCancel={actions.closeSheet}
          onConnect={actions.connectSheet}
        />
      )}
    </nav>
  );
}
