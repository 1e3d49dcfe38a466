"use client";

// The block editor's code is fetched only when a plain browser shows a note in live preview; the
// desktop shell never asks for it. A short placeholder stands while it loads.

import { useEffect, useState, type ComponentType } from "react";
import type { BlockSurfaceProps } from "./BlockSurface";

let loading: Promise<ComponentType<BlockSurfaceProps>> | null = null;
/** Once loaded, the next note draws it at once, not a frame after its placeholder. */
let loaded: ComponentType<BlockSurfaceProps> | null = null;

export function loadBlockSurface(): Promise<ComponentType<BlockSurfaceProps>> {
  loading ??= import("./BlockSurface").then(
    (module) => (loaded = module.default),
    (error: unknown) => {
      // A failed fetch is forgotten, so the next note tries again.
      loading = null;
      throw error;
    },
  );
  return loading;
}

export function LazyBlockSurface(props: BlockSurfaceProps) {
  const [Surface, setSurface] = useState<ComponentType<BlockSurfaceProps> | null>(() => loaded);
  useEffect(() => {
    if (loaded) return;
    let live = true;
    loadBlockSurface().then(
      (component) => live && setSurface(() => component),
      (error: unknown) => console.warn("[blocks] the block editor could not be loaded", error),
    );
    return () => {
      live = false;
    };
  }, []);
  if (!Surface)
    return (
      <div className="block-surface-placeholder" aria-busy="true" aria-label="Loading editor" />
    );
  return <Surface {...props} />;
}
