// The status line under the editor: one short message at a time. A new message replaces the
// previous one; each clears itself after its hold time (5 s, or 12 s for a message with an
// action button).

import { kActionHoldMs, kStatusHoldMs } from "../base/status-hold";
import { createListeners } from "../base/store";

export interface StatusView {
  text: string;
  action?: { label: string; run(): void };
  after?: string;
}

export interface StatusOptions {
  holdMs?: number;
  action?: { label: string; run(): void };
  after?: string;
}

export interface StatusLineStore {
  show(text: string, options?: StatusOptions): void;
  clear(): void;
  view(): StatusView | null;
  subscribe(listener: () => void): () => void;
}

export function createStatusLine(timers: {
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
}): StatusLineStore {
  let current: StatusView | null = null;
  let timer: unknown = null;
  const listeners = createListeners();
  const set = (view: StatusView | null) => {
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
    current = view;
    listeners.notify();
  };
  return {
    show(text, options = {}) {
      set({ text, action: options.action, after: options.after });
      const hold = options.holdMs ?? (options.action ? kActionHoldMs : kStatusHoldMs);
      const shown = current;
      timer = timers.setTimeout(() => {
        if (current === shown) set(null);
      }, hold);
    },
    clear: () => set(null),
    view: () => current,
    subscribe(listener) {
      return listeners.add(listener);
    },
  };
}
