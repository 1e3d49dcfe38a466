// What both windows' checks share: the host's test commands (called on the bridge itself, as
// they are not application commands) and small helpers for outcomes and waiting.

import type { OrvaneBridge } from "../../../web/bridge/src/bridge-api";
import { errorText } from "../../../web/src/base/errors";

export interface Config {
  /** The vault the checks list, read, write and watch. */
  vault: string;
  /** A second vault, watched beside the first. */
  other: string;
  /** A file path with quotes, a backslash and non-ASCII letters, sent between the windows. */
  claimedPath: string;
  /** A value for the storage shared by the windows. */
  sharedValue: string;
  /** The name of the note the test writes into the vault from outside. */
  outsideName: string;
  /** The texts the page writes to one note: twice, then once more with a stale time. */
  texts: { first: string; second: string; stale: string };
}

export type Outcome<T> = { ok: true; value: T } | { ok: false; error: string; errorIsText: boolean };

function bridge(): OrvaneBridge {
  const found = window.__ORVANE__;
  if (!found) throw new Error("the page has no native bridge");
  return found;
}

export const config = () => bridge().invoke("e2e_config") as Promise<Config>;

/** Tells the test that the page reached a step, so it can act from outside. */
export const step = async (name: string) => {
  await bridge().invoke("e2e_step", { name });
};

export const openWindow = (label: string, page: string) => bridge().invoke("e2e_open_window", { label, page });

/** Settles a promise into a record; a rejection keeps its text and whether it was text. */
export async function outcome<T>(promise: Promise<T>): Promise<Outcome<T>> {
  try {
    return { ok: true, value: await promise };
  } catch (error) {
    return { ok: false, error: errorText(error), errorIsText: typeof error === "string" };
  }
}

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Polls until the condition holds; false when the time ran out first. */
export async function waitUntil(condition: () => boolean, ms: number): Promise<boolean> {
  const deadline = Date.now() + ms;
  while (!condition()) {
    if (Date.now() > deadline) return false;
    await sleep(20);
  }
  return true;
}

export async function sha256Hex(bytes: ArrayBuffer): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

/** Runs the window's checks, reports what they found (or how they broke), and closes the window. */
export async function runAndReport(checks: (results: Record<string, unknown>) => Promise<void>): Promise<void> {
  const results: Record<string, unknown> = {};
  try {
    await checks(results);
  } catch (error) {
    results.crashed = error instanceof Error ? `${error.message}\n${error.stack ?? ""}` : errorText(error);
  }
  try {
    await bridge().invoke("e2e_report", results);
  } finally {
    await bridge().invoke("plugin:window|close", {});
  }
}
