// The shape of the one global the native side injects into the application's own pages,
// at document start, top frame only: `window.__ORVANE__`, frozen.
//
// The page code talks to the native side only through this object; tests of pages inject a
// fake of exactly this shape.

export interface NativeEvent<T = unknown> {
  /** The event's name, as `vault:changed` or `orvane4:menu`. */
  event: string;
  /** The payload as the native side sent it (already parsed JSON). */
  payload: T;
}

export type Unlisten = () => void;

/** The online service's settings of this run, as the native side read them. */
export interface BootService {
  readonly serviceUrl: string;
  readonly publishableKey: string;
  /** Absent: the website origin the pages were built with. */
  readonly websiteOrigin?: string;
}

export interface OrvaneBridge {
  /** Label of the window this page lives in: `main`, `main-1`, `capture`, ... */
  readonly windowLabel: string;

  /** Where the online service is (frozen), or null without one; page tests' fakes may leave it out. */
  readonly service?: BootService | null;

  /**
   * Calls a native command: one of the program's own (`vault_list`) or a plugin command
   * (`plugin:dialog|message`). `args` is a JSON object of named arguments, or raw bytes.
   * Resolves with the JSON answer (`null` for none) or an ArrayBuffer for a raw-bytes answer;
   * rejects with the error message string.
   */
  invoke(
    command: string,
    args?: Record<string, unknown> | Uint8Array | ArrayBuffer,
  ): Promise<unknown>;

  /** Subscribes to a native event; resolves with the function that ends the subscription. */
  listen<T = unknown>(event: string, handler: (event: NativeEvent<T>) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __ORVANE__?: OrvaneBridge;
  }
}
