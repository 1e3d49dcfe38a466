// The conflict copy of an account note: the local text that lost to a received version, kept as
// a recovery note of its own. Its id is derived from the source's id, rev and text, so two
// windows (or two runs) that make the copy of one version make one note.

import type { CloudNote } from "./cloud-note";

export const kUntitledText = "Untitled";

export type Sha256Hex = (text: string) => Promise<string>;

/** Lower-case hex SHA-256 of the UTF-8 text, through the platform's digest. */
export const webSha256Hex: Sha256Hex = async (text) => {
  const digest = await globalThis.crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0")).join("");
};

const two = (n: number) => String(n).padStart(2, "0");

/** "(conflicted copy YYYY-MM-DD HH-MM)" in UTC. */
export function conflictSuffix(now: number): string {
  const d = new Date(now);
  const day = `${d.getUTCFullYear()}-${two(d.getUTCMonth() + 1)}-${two(d.getUTCDate())}`;
  return `(conflicted copy ${day} ${two(d.getUTCHours())}-${two(d.getUTCMinutes())})`;
}

export async function buildConflictCopy(
  source: CloudNote,
  now: number,
  sha256: Sha256Hex,
  localOnly = false,
): Promise<CloudNote> {
  const sourceHash = await sha256(source.markdown);
  const id = "recovery-" + (await sha256(`${source.id}\n${source.rev}\n${sourceHash}`));
  const copy: CloudNote = {
    id,
    title: `${source.title || kUntitledText} ${conflictSuffix(now)}`,
    markdown: source.markdown,
    createdAt: now,
    updatedAt: now,
    rev: 1,
    recovery: { sourceDocId: source.id, sourceRev: source.rev, sourceHash },
  };
  if (localOnly) copy.recovery!.localOnly = true;
  return copy;
}
