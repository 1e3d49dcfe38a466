// The PKCE code flow of mailed links and provider sign-in: a random verifier kept in the window
// storage (so another window of this browser can finish the flow), its SHA-256 challenge sent
// with the request, the verifier sent with the code. A code opened in another browser has no
// verifier here and cannot be exchanged.

import type { KeyValueStorage } from "../base/storage";

export const kPkceKey = "orvane4:service-pkce";
/** The exchange's own failure when no verifier is stored; the callback's wording knows it. */
export const kNoVerifierText = "invalid request: no code verifier was stored in this browser";

export interface PkceCrypto {
  getRandomValues(bytes: Uint8Array<ArrayBuffer>): Uint8Array<ArrayBuffer>;
  subtle: { digest(algorithm: "SHA-256", data: Uint8Array<ArrayBuffer>): Promise<ArrayBuffer> };
}

export function base64Url(bytes: Uint8Array): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export async function sha256(text: string, crypto: PkceCrypto): Promise<Uint8Array> {
  return new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text)));
}

export async function pkceChallenge(verifier: string, crypto: PkceCrypto): Promise<string> {
  return base64Url(await sha256(verifier, crypto));
}

export interface PkceStore {
  /** The stored verifier, made and stored first when there is none. Outstanding links share it. */
  challenge(): Promise<string>;
  verifier(): string | null;
  /** After a successful exchange: the flow is over. */
  clear(): void;
}

export function createPkceStore(
  storage: () => KeyValueStorage | null,
  crypto: PkceCrypto,
): PkceStore {
  const stored = (): string | null => {
    try {
      const value = storage()?.getItem(kPkceKey) ?? null;
      return value && /^[A-Za-z0-9_-]{43,128}$/.test(value) ? value : null;
    } catch {
      return null;
    }
  };
  return {
    async challenge() {
      let verifier = stored();
      if (!verifier) {
        verifier = base64Url(crypto.getRandomValues(new Uint8Array(32)));
        try {
          storage()?.setItem(kPkceKey, verifier);
        } catch {
          // Without storage the link still works as a plain confirmation in this window's flow.
        }
      }
      return pkceChallenge(verifier, crypto);
    },
    verifier: stored,
    clear() {
      try {
        storage()?.removeItem(kPkceKey);
      } catch {
        // Nothing to clear.
      }
    },
  };
}
