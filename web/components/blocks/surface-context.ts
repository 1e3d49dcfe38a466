"use client";

// What the note surface tells the block editor's menus and chips: the note, and its handlers.

import { createContext, useContext } from "react";
import type { MentionKind } from "@/src/docmodel";

export interface SurfaceCtx {
  /** Null outside a note. */
  noteId: string | null;
  /** A slash item without a block of its own; true when the surface handled it. */
  onSlashAction?(id: string): boolean | void;
  onNotify?(text: string): void;
  onOpenMention?(mention: { kind: MentionKind; id: string; label: string }): void;
  /** The AI modes allowed in this note (none until the note actions exist). */
  aiModes: readonly string[];
}

export const SurfaceContext = createContext<SurfaceCtx>({ noteId: null, aiModes: [] });
export const useSurface = () => useContext(SurfaceContext);
