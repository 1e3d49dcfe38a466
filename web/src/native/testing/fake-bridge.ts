// A fake of the injected bridge, for tests in Node and in a browser page. `buildFakeBridge` is
// self-contained (it uses nothing from outside its own body) so that the page harness can inject
// its source text before any page script runs.

import type { NativeEvent, OrvaneBridge, Unlisten } from "../../../bridge/src/bridge-api";

/** One scripted answer: a JSON value, a failure text, or raw bytes (an ArrayBuffer reply). */
export interface FakeAnswer {
  value?: unknown;
  error?: string;
  bytes?: number[];
  /** Answer after this many milliseconds instead of at once. */
  delayMs?: number;
}

export interface FakeBridgeConfig {
  windowLabel: string;
  /** Per command; a list is used one answer per call, its last answer repeating. */
  answers?: Record<string, FakeAnswer | FakeAnswer[]>;
}

export interface FakeCall {
  command: string;
  args: unknown;
  /** `Date.now()` when the call was made. */
  at: number;
}

export interface FakeBridgeControl {
  readonly calls: FakeCall[];
  /** Delivers an event to this window's listeners, as the native side would. */
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
  setAnswer(command: string, answer: FakeAnswer | FakeAnswer[]): void;
  /** Set by a multi-window fake: where `plugin:event|emit` calls go instead of this window. */
  relay: ((event: string, payload: unknown) => void) | null;
}

export interface FakeBridge {
  bridge: OrvaneBridge;
  control: FakeBridgeControl;
}

export function buildFakeBridge(config: FakeBridgeConfig): FakeBridge {
  const answers = new Map<string, FakeAnswer[]>();
  for (const [command, answer] of Object.entries(config.answers ?? {})) {
    answers.set(command, Array.isArray(answer) ? answer.slice() : [answer]);
  }
  const listeners = new Map<string, Set<(event: NativeEvent) => void>>();
  const calls: FakeCall[] = [];

  const deliver = (event: string, payload: unknown) => {
    for (const handler of Array.from(listeners.get(event) ?? [])) {
      try {
        handler({ event, payload });
      } catch (error) {
        console.error("fake bridge: a listener of", event, "threw", error);
      }
    }
  };

  const control: FakeBridgeControl = {
    calls,
    emit: deliver,
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    setAnswer(command, answer) {
      answers.set(command, Array.isArray(answer) ? answer.slice() : [answer]);
    },
    relay: null,
  };

  const nextAnswer = (command: string): FakeAnswer | undefined => {
    const queue = answers.get(command);
    if (!queue || queue.length === 0) return undefined;
    return queue.length > 1 ? queue.shift() : queue[0];
  };

  const settle = (answer: FakeAnswer): unknown => {
    if (answer.error !== undefined) throw answer.error;
    if (answer.bytes !== undefined) return new Uint8Array(answer.bytes).buffer;
    return answer.value === undefined ? null : answer.value;
  };

  const invoke = (command: string, args?: unknown): Promise<unknown> => {
    calls.push({ command, args, at: Date.now() });
    if (command === "plugin:event|emit" && !answers.has(command)) {
      const { event, payload } = (args ?? {}) as { event: string; payload: unknown };
      if (control.relay) control.relay(event, payload);
      else deliver(event, payload);
      return Promise.resolve(null);
    }
    const answer = nextAnswer(command);
    if (!answer) return Promise.reject(`fake bridge: no answer scripted for ${command}`);
    if (!answer.delayMs) {
      try {
        return Promise.resolve(settle(answer));
      } catch (error) {
        return Promise.reject(error);
      }
    }
    return new Promise((resolve, reject) => {
      setTimeout(() => {
        try {
          resolve(settle(answer));
        } catch (error) {
          reject(error);
        }
      }, answer.delayMs);
    });
  };

  const listen = (event: string, handler: (event: NativeEvent) => void): Promise<Unlisten> => {
    calls.push({ command: "listen", args: { event }, at: Date.now() });
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const own = (record: NativeEvent) => handler(record);
    set.add(own);
    return Promise.resolve(() => {
      listeners.get(event)?.delete(own);
    });
  };

  const bridge = Object.freeze({
    windowLabel: config.windowLabel,
    invoke,
    listen,
  }) as OrvaneBridge;
  return { bridge, control };
}

/** Several windows whose `plugin:event|emit` reaches every one of them, as the native side does. */
export function buildFakeWindows(configs: FakeBridgeConfig[]): FakeBridge[] {
  const windows = configs.map(buildFakeBridge);
  const broadcast = (event: string, payload: unknown) => {
    for (const window of windows) window.control.emit(event, payload);
  };
  for (const window of windows) window.control.relay = broadcast;
  return windows;
}
