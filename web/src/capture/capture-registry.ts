// The capture operation of this page's application shell. The shell registers it once it is
// mounted; until then a capture answers "editor-not-ready", which the capture page retries.

import type { CaptureAnswer, CaptureOperation, CaptureOptions } from "./capture-operation";

export interface CaptureRegistry {
  /** Registers the shell's operation; the answer takes it back (only if it is still the one). */
  register(operation: CaptureOperation): () => void;
  capture(text: string, options: CaptureOptions): Promise<CaptureAnswer>;
}

export function createCaptureRegistry(): CaptureRegistry {
  let current: CaptureOperation | null = null;
  return {
    register(operation) {
      current = operation;
      return () => {
        if (current === operation) current = null;
      };
    },
    capture(text, options) {
      return current
        ? current(text, options)
        : Promise.resolve({ ok: false, reason: "editor-not-ready" });
    },
  };
}

/** The page's own registry: its shell and its capture page share it. */
export const pageCaptureRegistry = createCaptureRegistry();
