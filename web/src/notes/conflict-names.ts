// Names of conflict and recovery copies. Times are written in UTC whatever the user's time
// zone, so two devices name one conflict alike.

export const kUntitledName = "Untitled";

const two = (n: number) => String(n).padStart(2, "0");

/** " (conflicted copy YYYY-MM-DD HH-MM)" in UTC. */
export function conflictSuffix(timeMs: number): string {
  const at = new Date(timeMs);
  const date = `${at.getUTCFullYear()}-${two(at.getUTCMonth() + 1)}-${two(at.getUTCDate())}`;
  return ` (conflicted copy ${date} ${two(at.getUTCHours())}-${two(at.getUTCMinutes())})`;
}

export function conflictCopyTitle(title: string, timeMs: number): string {
  return `${title === "" ? kUntitledName : title}${conflictSuffix(timeMs)}`;
}

/** The copy's path beside the note: folder kept, suffix (and "-n" for n above 1) before the extension. */
export function conflictCopyPath(path: string, timeMs: number, n = 1): string {
  const cut = path.lastIndexOf("/") + 1;
  const folder = path.slice(0, cut);
  const name = path.slice(cut);
  const dot = name.lastIndexOf(".");
  const stem = dot > 0 ? name.slice(0, dot) : name;
  const extension = dot > 0 ? name.slice(dot) : "";
  return `${folder}${stem === "" ? kUntitledName : stem}${conflictSuffix(timeMs)}${n > 1 ? `-${n}` : ""}${extension}`;
}

export interface CopyCandidate {
  markdown: string;
  deleted?: boolean;
}

export function needsConflictCopy(
  mine: CopyCandidate,
  theirs: CopyCandidate,
  changedLocally: boolean,
): boolean {
  return changedLocally && !mine.deleted && mine.markdown !== theirs.markdown;
}

type Digest = (algorithm: "SHA-256", data: Uint8Array) => Promise<ArrayBuffer>;
const platformDigest: Digest = (algorithm, data) =>
  globalThis.crypto.subtle.digest(algorithm, data as BufferSource);

/** SHA-256 of the text's UTF-8 bytes, 64 lower-case hexadecimal digits. */
export async function sha256Hex(text: string, digest: Digest = platformDigest): Promise<string> {
  const bytes = new Uint8Array(await digest("SHA-256", new TextEncoder().encode(text)));
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

export async function recoveryDocId(id: string, rev: number, hash: string): Promise<string> {
  return `recovery-${await sha256Hex(`${id}\n${rev}\n${hash}`)}`;
}
