"use client";

import { useRef } from "react";
import {
  clampSidebarWidth,
  kSidebarWidthMax,
  kSidebarWidthMin,
  kSidebarWidthStep,
} from "@/src/layout/prefs";

interface WidthHandleProps {
  width: number;
  onChange(width: number): void;
  /** The width is kept: on release of a drag, at once for a key. */
  onCommit(width: number): void;
}

/** The sidebar's right edge: drag it, or ArrowLeft / ArrowRight by 8 px. */
export function WidthHandle({ width, onChange, onCommit }: WidthHandleProps) {
  const dragging = useRef(false);
  const last = useRef(width);
  last.current = width;
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label="Sidebar width"
      aria-valuemin={kSidebarWidthMin}
      aria-valuemax={kSidebarWidthMax}
      aria-valuenow={width}
      tabIndex={0}
      className="sidebar-handle"
      onPointerDown={(event) => {
        dragging.current = true;
        event.currentTarget.setPointerCapture(event.pointerId);
        event.preventDefault();
      }}
      onPointerMove={(event) => {
        if (!dragging.current) return;
        const next = clampSidebarWidth(event.clientX);
        last.current = next;
        onChange(next);
      }}
      onPointerUp={(event) => {
        if (!dragging.current) return;
        dragging.current = false;
        event.currentTarget.releasePointerCapture(event.pointerId);
        onCommit(last.current);
      }}
      onKeyDown={(event) => {
        if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
        event.preventDefault();
        const next = clampSidebarWidth(
          width + (event.key === "ArrowRight" ? kSidebarWidthStep : -kSidebarWidthStep),
        );
        onChange(next);
        onCommit(next);
      }}
    />
  );
}
