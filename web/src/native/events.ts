// Native events the pages hear, and the one event they send among windows.

import type { NativeEvent, OrvaneBridge, Unlisten } from "../../bridge/src/bridge-api";
import type { VaultChangedEvent } from "./commands";
import type { UpdateProgressEvent } from "./plugin-commands";
import { kNoBridgeText, type InvokePlugin } from "./invoke";

export interface NativeEvents {
  "vault:changed": VaultChangedEvent;
  /** A menu id such as `new-note` or `fmt:bold`. */
  "orvane4:menu": string;
  "orvane4:capture-note-ready": null;
  /** An absolute file path that some window should open. */
  "orvane4:open-file": string;
  /** The same path text, sent by the window that takes the file. */
  "orvane4:open-claimed": string;
  /** The window's close button or `plugin:window|close`, while the page is registered for it. */
  "window:close-requested": unknown;
  /** The progress of an update's download, sent to the window that started it. */
  "orvane4:update-progress": UpdateProgressEvent;
}

export type NativeEventName = keyof NativeEvents;

export type ListenNative = <E extends NativeEventName>(
  event: E,
  handler: (event: NativeEvent<NativeEvents[E] | null | undefined>) => void,
) => Promise<Unlisten>;

export function createListenNative(getBridge: () => OrvaneBridge | undefined): ListenNative {
  return async (event, handler) => {
    const bridge = getBridge();
    if (!bridge) throw kNoBridgeText;
    return bridge.listen(event, handler);
  };
}

/** Events the pages send to every window. */
export interface PageEvents {
  "orvane4:open-claimed": string;
}

export type EmitToAll = <E extends keyof PageEvents>(
  event: E,
  payload: PageEvents[E],
) => Promise<void>;

export function createEmitToAll(invokePlugin: InvokePlugin): EmitToAll {
  return async (event, payload) => {
    await invokePlugin("plugin:event|emit", { event, payload });
  };
}

/**
 * Subscriptions made together and ended together. Ending is safe while a subscription is still
 * being made: it is ended as soon as it exists.
 */
export class SubscriptionSet {
  private readonly unlistens: Unlisten[] = [];
  private closed = false;

  async add(subscribing: Promise<Unlisten>): Promise<void> {
    const unlisten = await subscribing;
    if (this.closed) unlisten();
    else this.unlistens.push(unlisten);
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    for (const unlisten of this.unlistens.splice(0)) unlisten();
  }
}
