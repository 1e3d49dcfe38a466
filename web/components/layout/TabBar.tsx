"use client";

// The note tabs: click to open, "Close tab", drag to reorder, drag far below the bar or to a
// window edge to open the note in a new window. Clicking the active tab renames the note.

import { useRef, useState } from "react";
import { draggedFarEnough, isTearOff, type TabsState } from "@/src/tabs/tabs";

export const kTearOffHint = "Release to open in a new window";

interface TabBarProps {
  tabs: TabsState;
  titleOf(id: string): string;
  canTearOff(id: string): boolean;
  onOpen(id: string): void;
  onClose(id: string): void;
  onMove(id: string, target: string, side: "before" | "after"): void;
  onTearOff(id: string): void;
  onRename(id: string, title: string): void;
  onNewNote(): void;
  onToggleSidebar(): void;
}

interface Drag {
  id: string;
  x0: number;
  y0: number;
  moving: boolean;
  tearing: boolean;
}

export function TabBar(props: TabBarProps) {
  const { tabs } = props;
  const bar = useRef<HTMLDivElement>(null);
  const drag = useRef<Drag | null>(null);
  const [dragState, setDragState] = useState<{ id: string; tearing: boolean } | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);

  const onPointerMove = (event: React.PointerEvent) => {
    const d = drag.current;
    if (!d) return;
    if (!d.moving && !draggedFarEnough(event.clientX - d.x0, event.clientY - d.y0)) return;
    d.moving = true;
    const rect = bar.current?.getBoundingClientRect() ?? null;
    d.tearing =
      props.canTearOff(d.id) &&
      isTearOff({
        x: event.clientX,
        y: event.clientY,
        barBottom: rect ? rect.bottom : null,
        width: window.innerWidth,
        height: window.innerHeight,
      });
    // Over another tab: before it on its left half, after it on its right half.
    const over = document
      .elementsFromPoint(event.clientX, event.clientY)
      .find((el) => el instanceof HTMLElement && el.dataset.tabId && el.dataset.tabId !== d.id) as
      HTMLElement | undefined;
    if (over && !d.tearing) {
      const box = over.getBoundingClientRect();
      props.onMove(
        d.id,
        over.dataset.tabId!,
        event.clientX < box.left + box.width / 2 ? "before" : "after",
      );
    }
    setDragState({ id: d.id, tearing: d.tearing });
  };

  const onPointerUp = (event: React.PointerEvent) => {
    const d = drag.current;
    drag.current = null;
    setDragState(null);
    if (!d) return;
    (event.target as Element).releasePointerCapture?.(event.pointerId);
    if (!d.moving) {
      if (d.id === tabs.active) setRenaming(d.id);
      else props.onOpen(d.id);
      return;
    }
    if (d.tearing) props.onTearOff(d.id);
  };

  return (
    <div className="tab-bar app-chrome" ref={bar} role="tablist" aria-label="Open notes">
      <button
        type="button"
        className="tab-bar-button"
        aria-label="Toggle sidebar"
        onClick={props.onToggleSidebar}
      >
        ☰
      </button>
      {tabs.tabs.map((id, k) => {
        const active = id === tabs.active;
        const title = props.titleOf(id);
        return (
          <div
            key={id}
            role="tab"
            data-tab-id={id}
            aria-selected={active}
            tabIndex={active ? 0 : -1}
            className={dragState?.id === id ? "tab tab-dragging" : "tab"}
            onPointerDown={(event) => {
              if (event.button !== 0 || (event.target as HTMLElement).closest("button,input"))
                return;
              drag.current = {
                id,
                x0: event.clientX,
                y0: event.clientY,
                moving: false,
                tearing: false,
              };
              event.currentTarget.setPointerCapture(event.pointerId);
              // A drag moves the tab; it must not select the page's text on the way.
              event.preventDefault();
              event.currentTarget.focus();
            }}
            onPointerMove={onPointerMove}
            onPointerUp={onPointerUp}
            onKeyDown={(event) => {
              if (renaming === id) return;
              if (event.key === "Enter" || event.key === " ") {
                event.preventDefault();
                props.onOpen(id);
              } else if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
                event.preventDefault();
                const step = event.key === "ArrowRight" ? 1 : -1;
                const next = tabs.tabs[(k + step + tabs.tabs.length) % tabs.tabs.length]!;
                (
                  bar.current?.querySelector(
                    `[data-tab-id="${CSS.escape(next)}"]`,
                  ) as HTMLElement | null
                )?.focus();
              }
            }}
          >
            {renaming === id ? (
              <input
                className="tab-rename"
                aria-label="Note title"
                defaultValue={title}
                autoFocus
                onKeyDown={(event) => {
                  if (event.key === "Enter") event.currentTarget.blur();
                  else if (event.key === "Escape") {
                    event.stopPropagation();
                    event.currentTarget.dataset.cancel = "1";
                    event.currentTarget.blur();
                  }
                }}
                onBlur={(event) => {
                  const cancelled = event.currentTarget.dataset.cancel === "1";
                  const next = event.currentTarget.value.trim();
                  setRenaming(null);
                  if (!cancelled && next !== "" && next !== title) props.onRename(id, next);
                }}
              />
            ) : (
              <span className="tab-title">{title}</span>
            )}
            <button
              type="button"
              className="tab-close"
              aria-label="Close tab"
              onClick={() => props.onClose(id)}
            >
              ×
            </button>
          </div>
        );
      })}
      <button type="button" className="tab-bar-button" onClick={props.onNewNote}>
        New note
      </button>
      {dragState?.tearing && (
        <p className="tear-off-hint" role="status">
          {kTearOffHint}
        </p>
      )}
    </div>
  );
}
