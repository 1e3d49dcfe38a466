// Time, behind an interface so the hand-off and claim timings run under a fake clock in tests.

export interface Clock {
  sleep(ms: number): Promise<void>;
  /** Runs `action` once after `ms`; the answer cancels it. */
  after(ms: number, action: () => void): () => void;
}

// Global timers are looked up on each call, so a test's fake timers take effect.
export const systemClock: Clock = {
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  after(ms, action) {
    const timer = setTimeout(action, ms);
    return () => clearTimeout(timer);
  },
};
