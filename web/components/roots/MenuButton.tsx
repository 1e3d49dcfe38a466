"use client";

import { useEffect, useRef, useState, type ReactNode } from "react";

export interface MenuItem {
  label: string;
  onSelect(): void;
  disabled?: boolean;
  /** A check item: its state. */
  checked?: boolean;
}

interface MenuButtonProps {
  /** The button's accessible name ("Add", "<name> options"). */
  label: string;
  children: ReactNode;
  items: readonly MenuItem[];
  className?: string;
}

/** The next enabled index from `from` in the direction `step`, wrapping around; -1 when none. */
export function nextEnabled(items: readonly MenuItem[], from: number, step: 1 | -1): number {
  for (let k = 1; k <= items.length; k++) {
    const index = (((from + step * k) % items.length) + items.length) % items.length;
    if (!items[index]!.disabled) return index;
  }
  return -1;
}

/**
 * A button with its menu: opening focuses the first enabled item; Down and Up move among the
 * enabled items with wrap-around, Home and End go to the ends; Escape closes and returns focus
 * to the button; a pointer press outside, or the focus leaving, closes it.
 */
export function MenuButton({ label, children, items, className }: MenuButtonProps) {
  const [open, setOpen] = useState(false);
  const wrapper = useRef<HTMLSpanElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const itemRefs = useRef<(HTMLButtonElement | null)[]>([]);

  const focusItem = (index: number) => {
    if (index >= 0) itemRefs.current[index]?.focus();
  };

  useEffect(() => {
    if (!open) return;
    focusItem(nextEnabled(items, -1, 1));
    const onPointer = (event: PointerEvent) => {
      if (!wrapper.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointer, true);
    return () => document.removeEventListener("pointerdown", onPointer, true);
    // Only the opening focuses; items changing while open keep the focus where it is.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  const close = () => {
    setOpen(false);
    button.current?.focus();
  };

  const onKeyDown = (event: React.KeyboardEvent) => {
    const current = itemRefs.current.findIndex((item) => item === document.activeElement);
    const moves: Record<string, () => number> = {
      ArrowDown: () => nextEnabled(items, current, 1),
      ArrowUp: () => nextEnabled(items, current < 0 ? 0 : current, -1),
      Home: () => nextEnabled(items, -1, 1),
      End: () => nextEnabled(items, items.length, -1),
    };
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      close();
    } else if (moves[event.key]) {
      event.preventDefault();
      focusItem(moves[event.key]!());
    }
  };

  return (
    <span
      ref={wrapper}
      className={`menu-button ${className ?? ""}`}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setOpen(false);
      }}
    >
      <button
        ref={button}
        type="button"
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        {children}
      </button>
      {open && (
        <div role="menu" aria-label={label} className="note-roots-menu" onKeyDown={onKeyDown}>
          {items.map((item, k) => (
            <button
              key={item.label}
              ref={(element) => void (itemRefs.current[k] = element)}
              type="button"
              role={item.checked === undefined ? "menuitem" : "menuitemcheckbox"}
              aria-checked={item.checked}
              disabled={item.disabled}
              onClick={() => {
                setOpen(false);
                item.onSelect();
              }}
            >
              {item.label}
            </button>
          ))}
        </div>
      )}
    </span>
  );
}
