// Note records as every note store keeps them: creating, touching and merging.

import { deriveTitle } from "./title";
import type { NoteRecord } from "./types";

const kTitleInput = 2000;

type RandomSource = {
  randomUUID?: () => string;
  getRandomValues?: <T extends ArrayBufferView | null>(array: T) => T;
};

/**
 * An id maker over a random source: a UUID when the source offers one (the app's scheme is
 * secure, so pages have it); else the time in base 36, a counter modulo 4096 and four random
 * base-36 characters.
 */
export function makeIdGenerator(
  source: RandomSource | undefined,
  now: () => number = Date.now,
): () => string {
  let counter = 0;
  return () => {
    if (typeof source?.randomUUID === "function") return source.randomUUID();
    const count = counter;
    counter = (counter + 1) % 4096;
    let random = "";
    const bytes = new Uint8Array(4);
    if (typeof source?.getRandomValues === "function") source.getRandomValues(bytes);
    else for (let k = 0; k < 4; k++) bytes[k] = Math.floor(Math.random() * 256);
    for (const byte of bytes) random += (byte % 36).toString(36);
    return `${now().toString(36)}-${count.toString(36).padStart(3, "0")}${random}`;
  };
}

export const genId: () => string = makeIdGenerator(
  typeof globalThis.crypto === "object" ? (globalThis.crypto as RandomSource) : undefined,
);

export function newDoc(markdown = "", now: number = Date.now()): NoteRecord {
  return {
    id: genId(),
    title: deriveTitle(markdown.slice(0, kTitleInput)),
    markdown,
    createdAt: now,
    updatedAt: now,
    rev: 1,
  };
}

export function touchDoc(
  record: NoteRecord,
  patch: Partial<NoteRecord>,
  now: number = Date.now(),
): NoteRecord {
  const next: NoteRecord = { ...record, ...patch, updatedAt: now, rev: record.rev + 1 };
  if (typeof patch.markdown === "string")
    next.title = deriveTitle(patch.markdown.slice(0, kTitleInput));
  return next;
}

/**
 * Whether the remote record wins over the local one: the newer `updatedAt`, then the higher
 * rev, then the greater Markdown text, then a deletion; the first of these that differs decides.
 */
export function remoteWins(local: NoteRecord, remote: NoteRecord): boolean {
  if (remote.updatedAt !== local.updatedAt) return remote.updatedAt > local.updatedAt;
  if (remote.rev !== local.rev) return remote.rev > local.rev;
  if (remote.markdown !== local.markdown) return remote.markdown > local.markdown;
  return Boolean(remote.deleted) && !local.deleted;
}

/** Local and remote lists merged by id, newest first. */
export function mergeDocs(
  local: readonly NoteRecord[],
  remote: readonly NoteRecord[],
): NoteRecord[] {
  const byId = new Map<string, NoteRecord>();
  for (const record of local) byId.set(record.id, record);
  for (const record of remote) {
    const mine = byId.get(record.id);
    if (!mine || remoteWins(mine, record)) byId.set(record.id, record);
  }
  return [...byId.values()].sort((a, b) => b.updatedAt - a.updatedAt);
}
