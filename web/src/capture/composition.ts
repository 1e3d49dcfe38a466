// Whether a keydown belongs to an input method's composition. WebKit fires `compositionend`
// before the keydown that commits the text, with `isComposing` already false, so a keydown with
// key code 229, or the first one right after `compositionend`, counts as composing too.

export const kAfterCompositionMs = 100;

export interface KeyLike {
  isComposing?: boolean;
  keyCode?: number;
}

export interface CompositionTracker {
  start(): void;
  end(): void;
  isComposing(event: KeyLike): boolean;
}

export function createCompositionTracker(now: () => number): CompositionTracker {
  let composing = false;
  let endedAt: number | null = null;
  return {
    start() {
      composing = true;
      endedAt = null;
    },
    end() {
      composing = false;
      endedAt = now();
    },
    isComposing(event) {
      const justEnded = endedAt !== null && now() - endedAt <= kAfterCompositionMs;
      // Only the first keydown after the end is the committing one.
      endedAt = null;
      return composing || event.isComposing === true || event.keyCode === 229 || justEnded;
    },
  };
}
