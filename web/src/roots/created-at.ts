// Creation times of folder notes: `orvane4:vault:createdAt`, a JSON object from a folder path
// (a root's `path`) to an object from note id to milliseconds. This module is the only code that
// reads or writes that key; the note store and the folder-root conversions go through it.
// Stored text that cannot be read or parsed counts as no times at all.

import { kCreatedAtKey } from "./keys";
import type { KeyValueStorage } from "../base/storage";

export type CreationTimes = Record<string, number>;
type AllCreationTimes = Record<string, CreationTimes>;

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function readAll(storage: KeyValueStorage): AllCreationTimes {
  try {
    const value: unknown = JSON.parse(storage.getItem(kCreatedAtKey) ?? "{}");
    return isPlainObject(value) ? (value as AllCreationTimes) : {};
  } catch {
    return {};
  }
}

function writeAll(storage: KeyValueStorage, all: AllCreationTimes): void {
  storage.setItem(kCreatedAtKey, JSON.stringify(all));
}

/** The times stored under a folder path (only finite numbers count). */
export function creationTimesOf(storage: KeyValueStorage, path: string): CreationTimes {
  const entry = readAll(storage)[path];
  const times: CreationTimes = {};
  if (!isPlainObject(entry)) return times;
  for (const [id, ms] of Object.entries(entry))
    if (typeof ms === "number" && Number.isFinite(ms)) times[id] = ms;
  return times;
}

/** A moved folder: copies the times under `from` to `to`; times already under `to` win. */
export function copyCreationTimes(storage: KeyValueStorage, from: string, to: string): void {
  if (from === to) return;
  const source = creationTimesOf(storage, from);
  if (Object.keys(source).length === 0) return;
  const all = readAll(storage);
  all[to] = { ...source, ...creationTimesOf(storage, to) };
  writeAll(storage, all);
}

/** Renames ids under a folder path; `mapId` answers the new id, or undefined to keep it. */
export function rewriteCreationTimeIds(
  storage: KeyValueStorage,
  path: string,
  mapId: (id: string) => string | undefined,
): void {
  const times = creationTimesOf(storage, path);
  let changed = false;
  const rewritten: CreationTimes = {};
  for (const [id, ms] of Object.entries(times)) {
    const next = mapId(id) ?? id;
    changed ||= next !== id;
    // An id that already had its own time keeps it.
    if (!(next in rewritten) || next === id) rewritten[next] = ms;
  }
  if (!changed) return;
  const all = readAll(storage);
  all[path] = rewritten;
  writeAll(storage, all);
}

/**
 * Gathers the times of several folder paths under one: `from` in priority order (the first
 * path's entries win), each id mapped (undefined drops it). Written only when any remain.
 */
export function gatherCreationTimes(
  storage: KeyValueStorage,
  from: readonly string[],
  to: string,
  mapId: (id: string) => string | undefined,
): void {
  const gathered: CreationTimes = {};
  for (const path of [...from].reverse()) {
    for (const [id, ms] of Object.entries(creationTimesOf(storage, path))) {
      const mapped = mapId(id);
      if (mapped !== undefined) gathered[mapped] = ms;
    }
  }
  if (Object.keys(gathered).length === 0) return;
  const all = readAll(storage);
  all[to] = gathered;
  writeAll(storage, all);
}
