// Where the page goes after sign-in. A `next` path comes from the address, so it is outside
// input: only a path on the page's own origin outside the sign-in pages is kept, judged as the
// browser resolves it ("/app/../auth" is "/auth"), with every hiding place of a control
// character, backslash or DEL closed, including behind repeated percent-encoding. Anything else
// is `/app`. The path is kept for one hour across the sign-in round trip.

import type { KeyValueStorage } from "../base/storage";
import { safely } from "./context";

export const kReturnPathKey = "orvane4:auth-next:v1";
export const kDefaultNextPath = "/app";
export const kReturnPathMaxAgeMs = 3_600_000;
/** Rounds of "%25" → "%" looked behind; a path still changing after them is refused. */
export const kPercentRounds = 8;

const kEncodedBad = /%(?:[01][0-9a-f]|7f|5c)/i;

/** C0 and C1 control characters and DEL. */
function hasControlCharacter(text: string): boolean {
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code < 0x20 || (code >= 0x7f && code <= 0x9f)) return true;
  }
  return false;
}

const isSignInPath = (path: string) => path === "/auth" || path.startsWith("/auth/");

function hidesBadCharacter(path: string): boolean {
  let text = path;
  for (let round = 0; ; round += 1) {
    if (kEncodedBad.test(text)) return true;
    const next = text.replaceAll("%25", "%");
    if (next === text) return false;
    if (round === kPercentRounds) return true;
    text = next;
  }
}

export function sanitizeNextPath(path: unknown, origin: string): string {
  if (typeof path !== "string" || !path.startsWith("/") || path.startsWith("//"))
    return kDefaultNextPath;
  if (path.includes("\\") || hasControlCharacter(path) || hidesBadCharacter(path))
    return kDefaultNextPath;
  let resolved: URL;
  try {
    resolved = new URL(path, origin);
  } catch {
    return kDefaultNextPath;
  }
  if (resolved.origin !== new URL(origin).origin || isSignInPath(resolved.pathname))
    return kDefaultNextPath;
  return resolved.pathname + resolved.search + resolved.hash;
}

/** Keeps the path for after the sign-in round trip; `/app` needs no keeping. */
export function saveReturnPath(
  storage: KeyValueStorage | null,
  path: unknown,
  origin: string,
  now: number,
): string {
  const next = sanitizeNextPath(path, origin);
  safely(() => {
    if (next === kDefaultNextPath) storage?.removeItem(kReturnPathKey);
    else storage?.setItem(kReturnPathKey, JSON.stringify({ path: next, at: now }));
  }, undefined);
  return next;
}

/** The kept path, once: reading removes it. Null when none, stale, dated ahead or unsafe. */
export function takeReturnPath(
  storage: KeyValueStorage | null,
  origin: string,
  now: number,
): string | null {
  const text = safely(() => storage?.getItem(kReturnPathKey) ?? null, null);
  if (text === null) return null;
  safely(() => storage?.removeItem(kReturnPathKey), undefined);
  const record = safely(() => JSON.parse(text) as unknown, null);
  if (record === null || typeof record !== "object") return null;
  const { path, at } = record as { path?: unknown; at?: unknown };
  if (typeof at !== "number" || at > now || now - at > kReturnPathMaxAgeMs) return null;
  const next = sanitizeNextPath(path, origin);
  return next === kDefaultNextPath && path !== kDefaultNextPath ? null : next;
}

/**
 * Where mailed links and provider returns point: the page's own origin on the website (an http
 * or https page outside the desktop shell), else the website.
 */
export function authReturnBase(
  where: { nativeShell: boolean; pageOrigin: string | null },
  websiteOrigin: string,
): string {
  if (!where.nativeShell && where.pageOrigin) {
    const protocol = safely(() => new URL(where.pageOrigin!).protocol, "");
    if (protocol === "http:" || protocol === "https:") return new URL(where.pageOrigin).origin;
  }
  return websiteOrigin;
}
