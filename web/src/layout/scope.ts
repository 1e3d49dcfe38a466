// The window's storage scope: "browser" while nobody is signed in, else "user-" and the base-36
// text of the 32-bit FNV-1a hash of the user id over its UTF-16 code units.

const kFnvOffset = 0x811c9dc5;
const kFnvPrime = 0x01000193;

export function fnv1a32(text: string): number {
  let hash = kFnvOffset;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, kFnvPrime) >>> 0;
  }
  return hash >>> 0;
}

export function analyticsScopeOf(userId: string | null): string {
  return userId === null ? "browser" : `user-${fnv1a32(userId).toString(36)}`;
}
