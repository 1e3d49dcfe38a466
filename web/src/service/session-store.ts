// The signed-in session in the window storage, shared by every window of the application: one
// window's sign-in, refresh or sign-out reaches the others through the storage event. A session
// is only ever taken from the service's own answers, never from the page's address.

import type { KeyValueStorage } from "../base/storage";

export const kSessionKey = "orvane4:service-session";

export interface ServiceUser {
  id: string;
  email: string | null;
  email_confirmed_at?: string | null;
  created_at?: string;
  updated_at?: string;
  user_metadata: Record<string, unknown>;
  app_metadata?: Record<string, unknown>;
  identities?: unknown[];
}

/** The service's session object, as it answers one. */
export interface ServiceSession {
  access_token: string;
  token_type: string;
  expires_in: number;
  /** Seconds since 1970. */
  expires_at: number;
  refresh_token: string;
  user: ServiceUser;
}

/** Subscribes to changes of a storage key made by another window; answers the unsubscribe. */
export type StorageWatch = (listener: (key: string | null) => void) => () => void;

export function readUser(value: unknown): ServiceUser | null {
  if (value === null || typeof value !== "object") return null;
  const user = value as Record<string, unknown>;
  if (typeof user.id !== "string" || user.id === "") return null;
  const metadata = user.user_metadata;
  return {
    ...(user as object),
    id: user.id,
    email: typeof user.email === "string" ? user.email : null,
    user_metadata:
      metadata !== null && typeof metadata === "object" && !Array.isArray(metadata)
        ? (metadata as Record<string, unknown>)
        : {},
  } as ServiceUser;
}

/** A session answer or stored record, checked field by field; anything else is no session. */
export function readSession(value: unknown): ServiceSession | null {
  if (value === null || typeof value !== "object") return null;
  const session = value as Record<string, unknown>;
  const user = readUser(session.user);
  if (
    typeof session.access_token !== "string" ||
    session.access_token === "" ||
    typeof session.refresh_token !== "string" ||
    session.refresh_token === "" ||
    typeof session.expires_at !== "number" ||
    !Number.isFinite(session.expires_at) ||
    !user
  ) {
    return null;
  }
  return {
    access_token: session.access_token,
    token_type: typeof session.token_type === "string" ? session.token_type : "bearer",
    expires_in: typeof session.expires_in === "number" ? session.expires_in : 0,
    expires_at: session.expires_at,
    refresh_token: session.refresh_token,
    user,
  };
}

export interface SessionStore {
  read(): ServiceSession | null;
  write(session: ServiceSession): void;
  clear(): void;
  /** Calls `listener` when another window changed the stored session. */
  watch(listener: () => void): () => void;
}

/** `storage` is asked for on every use: reaching the page's storage can itself throw. */
export function createSessionStore(
  storage: () => KeyValueStorage | null,
  watch: StorageWatch,
): SessionStore {
  // A session the storage refused (full, closed) stays with this page alone.
  let unstored: ServiceSession | null = null;
  return {
    read() {
      if (unstored) return unstored;
      try {
        const text = storage()?.getItem(kSessionKey);
        return text ? readSession(JSON.parse(text)) : null;
      } catch {
        return null;
      }
    },
    write(session) {
      try {
        const target = storage();
        if (!target) throw new Error("no storage");
        target.setItem(kSessionKey, JSON.stringify(session));
        unstored = null;
      } catch {
        unstored = session;
      }
    },
    clear() {
      unstored = null;
      try {
        storage()?.removeItem(kSessionKey);
      } catch {
        // Nothing stored can be reached, so nothing is left to remove.
      }
    },
    watch: (listener) =>
      watch((key) => {
        // A cleared storage (key null) may have removed the session too.
        if (key === null || key === kSessionKey) listener();
      }),
  };
}
