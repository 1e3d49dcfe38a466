"use client";

// The layout's sidebar: the account row, the views, the slot the notes (folder roots and their
// notes) render into, the Settings row and the width handle.

import Link from "next/link";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { cycledFocus, kFocusableSelector } from "@/src/layout/focus-cycle";
import { kSidebarGapAfter, kSidebarViews, viewEntry, viewOfPath } from "@/src/window";
import { syncProblem, syncStatusLabel, type SyncStatus } from "@/src/layout/sync-status";
import { WidthHandle } from "./WidthHandle";
import { AccountBadge } from "./AccountBadge";
import { useAccountSheet } from "@/components/account/AccountSheetHost";

export const reviewBadgeText = (n: number) => (n > 99 ? "99+" : String(n));

interface SidebarProps {
  path: string;
  width: number;
  open: boolean;
  sync: SyncStatus;
  /** The sync status's action (reconnect, open a refused note, or sync now). */
  onSyncRetry?(): void;
  pendingProposals: number;
  newNoteDisabled: boolean;
  onNewNote(): void;
  onWidth(width: number): void;
  onWidthCommit(width: number): void;
  /** Over a narrow window the open sidebar keeps Tab and Shift+Tab among its own controls. */
  holdsFocus?: boolean;
  /** The notes: the folder roots and the list of the selected root. */
  children: ReactNode;
}

export function Sidebar(props: SidebarProps) {
  const { path, open, sync, pendingProposals } = props;
  const [menuOpen, setMenuOpen] = useState(false);
  const account = useAccountSheet();
  const menuRef = useRef<HTMLDivElement>(null);
  const asideRef = useRef<HTMLElement>(null);
  const holdsFocus = open && props.holdsFocus === true;

  // Listens on the document, not the sidebar, so that Tab from the scrim or the page behind
  // enters the sidebar too.
  useEffect(() => {
    if (!holdsFocus) return;
    const onKey = (event: KeyboardEvent) => {
      if (
        event.key !== "Tab" ||
        event.ctrlKey ||
        event.altKey ||
        event.metaKey ||
        event.defaultPrevented
      )
        return;
      const aside = asideRef.current;
      if (!aside) return;
      const stops = Array.from(aside.querySelectorAll<HTMLElement>(kFocusableSelector)).filter(
        (element) => element.tabIndex >= 0 && element.getClientRects().length > 0,
      );
      const next = cycledFocus(
        stops.length,
        stops.indexOf(document.activeElement as HTMLElement),
        event.shiftKey,
      );
      if (next === null) return;
      event.preventDefault();
      stops[next]!.focus();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [holdsFocus]);
  const current = viewOfPath(path);
  const problem = syncProblem(sync);
  const syncLabel = syncStatusLabel(sync);

  const moveFocus = (key: string) => {
    const items = Array.from(
      menuRef.current?.querySelectorAll<HTMLElement>("[role=menuitem]") ?? [],
    );
    if (items.length === 0) return;
    const at = items.indexOf(document.activeElement as HTMLElement);
    const next =
      key === "Home"
        ? 0
        : key === "End"
          ? items.length - 1
          : (at + (key === "ArrowDown" ? 1 : -1) + items.length) % items.length;
    items[next]!.focus();
  };

  return (
    <aside
      ref={asideRef}
      className="sidebar app-chrome"
      aria-label="Sidebar"
      hidden={!open}
      style={{ width: props.width }}
    >
      <div className="account-row">
        <button
          type="button"
          className="account-button"
          aria-haspopup="menu"
          aria-expanded={menuOpen}
          onClick={() => setMenuOpen((v) => !v)}
        >
          <AccountBadge email={account.email} />
          {sync.status !== null && (
            <span
              className={problem ? "sync-dot sync-dot-problem" : "sync-dot"}
              title={problem ?? undefined}
              aria-label={problem ?? undefined}
            />
          )}
        </button>
        {syncLabel !== null && (
          <button
            type="button"
            className="sync-label"
            title={sync.detail || undefined}
            onClick={props.onSyncRetry}
          >
            {syncLabel}
          </button>
        )}
        <button
          type="button"
          className="new-note-button"
          disabled={props.newNoteDisabled}
          onClick={props.onNewNote}
        >
          New note
        </button>
      </div>
      {menuOpen && (
        <div
          ref={menuRef}
          role="menu"
          className="account-menu"
          onKeyDown={(event) => {
            if (["ArrowDown", "ArrowUp", "Home", "End"].includes(event.key)) {
              event.preventDefault();
              moveFocus(event.key);
            } else if (event.key === "Escape") {
              event.stopPropagation();
              setMenuOpen(false);
            }
          }}
        >
          <Link
            prefetch={false}
            role="menuitem"
            href="/app/settings/account"
            onClick={(event) => {
              setMenuOpen(false);
              // The sheet is the account's place in the window; the link stays for a new tab.
              if (event.button === 0 && !event.ctrlKey && !event.metaKey) {
                event.preventDefault();
                account.open();
              }
            }}
          >
            Account
          </Link>
        </div>
      )}
      <nav aria-label="Views" className="view-list">
        <ul>
          {kSidebarViews.map((id, k) => {
            const entry = viewEntry(id);
            return (
              <li
                key={id}
                className={k === kSidebarGapAfter - 1 ? "view-row view-gap" : "view-row"}
              >
                <Link
                  prefetch={false}
                  href={entry.href}
                  aria-current={current === id ? "page" : undefined}
                >
                  {entry.label}
                  {entry.badge === "review" && pendingProposals > 0 && (
                    <span
                      className="review-badge"
                      aria-label={`${pendingProposals} waiting for review`}
                    >
                      {reviewBadgeText(pendingProposals)}
                    </span>
                  )}
                </Link>
              </li>
            );
          })}
        </ul>
      </nav>
      {/* The tree slot: the notes of the window. */}
      <div className="tree-slot">{props.children}</div>
      <Link
        prefetch={false}
        className="settings-row"
        href="/app/settings/account"
        aria-current={current === "settings" ? "page" : undefined}
      >
        Settings
      </Link>
      <WidthHandle width={props.width} onChange={props.onWidth} onCommit={props.onWidthCommit} />
    </aside>
  );
}
