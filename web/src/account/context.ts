// What the account's operations need from the page: the service client (or none), where the
// page runs, its storages, the clock, random bytes and digests, and the page's tag function.

import type { KeyValueStorage } from "../base/storage";
import type { ServiceClient } from "../service/client";

export interface AccountContext {
  /** The service client; null without usable settings. */
  client: ServiceClient | null;
  /** Settings are present but unusable: the page cannot reach the cloud (vs. has none). */
  configured: boolean;
  nativeShell: boolean;
  /** A phone's shell: invitation links and Google's own flow are for plain browsers only. */
  phoneShell: boolean;
  /** The page's origin, null where it has none. */
  pageOrigin: string | null;
  /** The website's origin (the service settings' when there are any). */
  websiteOrigin: string;
  /** The window storage shared by every window. */
  storage: () => KeyValueStorage | null;
  /** This window's own session storage. */
  sessionStorage: () => KeyValueStorage | null;
  now: () => number;
  randomBytes: (count: number) => Uint8Array;
  sha256Hex: (text: string) => Promise<string>;
  /** The page's `gtag`, when it has one. */
  gtag: () => ((...args: unknown[]) => void) | undefined;
  log: (...items: unknown[]) => void;
}

export const hex = (bytes: Uint8Array) =>
  Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");

/** Storage work that never throws: a closed or full storage is a missing value. */
export function safely<T>(work: () => T, fallback: T): T {
  try {
    return work();
  } catch {
    return fallback;
  }
}
