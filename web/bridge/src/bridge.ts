// The bridge the native side injects at document start into the top frame of the
// application's own pages. It defines `window.__ORVANE__` (see bridge-api.ts) and nothing else.
// Besides the channel, it carries the online service's settings of this run (`service`).
//
// Design note: the native side wraps this bundle in a function whose one parameter is the
// boot record below, so the invoke key lives in this closure only and never on a global.
// Commands go out as fetch POST to the application's own scheme with the key in a header;
// events come in through a function stored on the global under a registered symbol, which
// the native side calls with the event name and the payload's JSON text as bound arguments.
// A large answer may arrive before its response, as an ArrayBuffer handed to a second entry
// with an id; the response then has an empty body and names that id in a header.
import type { BootService, NativeEvent, OrvaneBridge, Unlisten } from "./bridge-api";

interface BootRecord {
  /** The invoke key of this run. */
  key: string;
  /** The label of the window this page lives in. */
  label: string;
  /** The application's own origin, "orvane://localhost". */
  origin: string;
  /** URL prefix of the command channel; the percent-encoded command name follows it. */
  ipc: string;
  /** Name of the registered symbol under which the event entry is stored. */
  eventSymbol: string;
  /** Header that carries the invoke key. */
  keyHeader: string;
  /** Name of the registered symbol under which the shared-answer entry is stored. */
  sharedAnswerSymbol: string;
  /** Response header naming an answer handed to that entry. */
  sharedAnswerHeader: string;
  /** Where the online service is, or null: the application runs without the cloud. */
  service: BootService | null;
}

/** An answer named by its response but never handed over: the native side broke its order. */
export const kSharedAnswerMissingText =
  "The answer to this call went missing on its way to the page.";

declare const __ORVANE_BOOT__: BootRecord;

type Handler = (event: NativeEvent) => void;

function install(boot: BootRecord): void {
  // Another origin never gets the bridge, even if the native filter were bypassed.
  if (
    window.location.origin !== boot.origin &&
    `${window.location.protocol}//${window.location.host}` !== boot.origin
  ) {
    return;
  }
  if (Object.prototype.hasOwnProperty.call(window, "__ORVANE__")) return;

  const listeners = new Map<string, Set<Handler>>();
  const sharedAnswers = new Map<number, ArrayBuffer | string>();

  function messageOf(error: unknown): string {
    if (typeof error === "string") return error;
    if (error instanceof Error) return error.message;
    return String(error);
  }

  async function invoke(
    command: string,
    args?: Record<string, unknown> | Uint8Array | ArrayBuffer,
  ): Promise<unknown> {
    let body: BodyInit;
    let contentType: string;
    if (args instanceof Uint8Array || args instanceof ArrayBuffer) {
      body = args;
      contentType = "application/octet-stream";
    } else {
      body = JSON.stringify(args === undefined ? {} : args);
      contentType = "application/json";
    }
    let response: Response;
    try {
      response = await fetch(boot.ipc + encodeURIComponent(String(command)), {
        method: "POST",
        headers: { "Content-Type": contentType, [boot.keyHeader]: boot.key },
        body,
        cache: "no-store",
      });
    } catch (error) {
      throw messageOf(error);
    }
    const type = response.headers.get("Content-Type") ?? "";
    if (!response.ok) throw await response.text();
    const sharedId = response.headers.get(boot.sharedAnswerHeader);
    if (sharedId !== null) return sharedAnswer(Number(sharedId), type);
    if (type.startsWith("application/octet-stream")) return await response.arrayBuffer();
    const text = await response.text();
    return text.length === 0 ? null : JSON.parse(text);
  }

  // Decoded as response.text() decodes a body: UTF-8, bad sequences replaced, a BOM dropped.
  // (JSON text never begins with a BOM, so text decoded before it came is the same.)
  function sharedAnswer(id: number, type: string): unknown {
    const bytes = sharedAnswers.get(id);
    sharedAnswers.delete(id);
    if (bytes === undefined) throw kSharedAnswerMissingText;
    if (type.startsWith("application/octet-stream")) {
      if (typeof bytes === "string") throw kSharedAnswerMissingText; // raw bytes come as bytes
      return bytes;
    }
    const text = typeof bytes === "string" ? bytes : new TextDecoder().decode(bytes);
    return text.length === 0 ? null : JSON.parse(text);
  }

  // Text that was valid UTF-8 arrives decoded already; anything else as its bytes.
  function takeSharedAnswer(id: unknown, answer: unknown): void {
    if (typeof id === "number" && (typeof answer === "string" || answer instanceof ArrayBuffer)) {
      sharedAnswers.set(id, answer);
    }
  }

  function listen<T = unknown>(
    event: string,
    handler: (event: NativeEvent<T>) => void,
  ): Promise<Unlisten> {
    const name = String(event);
    let set = listeners.get(name);
    if (set === undefined) {
      set = new Set();
      listeners.set(name, set);
    }
    // A wrapper per subscription, so the same handler subscribed twice is unsubscribed once.
    const entry: Handler = (received) => handler(received as NativeEvent<T>);
    set.add(entry);
    const unlisten: Unlisten = () => {
      const current = listeners.get(name);
      if (current === undefined) return;
      current.delete(entry);
      if (current.size === 0) listeners.delete(name);
    };
    return Promise.resolve(unlisten);
  }

  function deliver(event: string, payloadJson: string): void {
    const set = listeners.get(event);
    if (set === undefined) return;
    const payload: unknown = JSON.parse(payloadJson);
    for (const handler of Array.from(set)) {
      try {
        handler({ event, payload });
      } catch (error) {
        // One failing listener must not keep the event from the others.
        console.error(error);
      }
    }
  }

  const service = boot.service ? Object.freeze({ ...boot.service }) : null;
  const bridge: OrvaneBridge = { windowLabel: boot.label, service, invoke, listen };
  Object.defineProperty(bridge, Symbol.for(boot.eventSymbol), { value: deliver });
  Object.defineProperty(bridge, Symbol.for(boot.sharedAnswerSymbol), { value: takeSharedAnswer });
  Object.defineProperty(window, "__ORVANE__", {
    value: Object.freeze(bridge),
    writable: false,
    configurable: false,
    enumerable: false,
  });
}

install(__ORVANE_BOOT__);
