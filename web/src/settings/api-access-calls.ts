// The API & MCP block's calls: the account's API keys (list, create, revoke) and the outside
// apps it approved (list, disconnect). A created key's secret is handed to the caller once and
// kept nowhere here.

import type { ServiceClient } from "../service/index";
import {
  answerOfError,
  callProcedure,
  failureOf,
  isRecord,
  kNoServiceText,
  readBoolean,
  readRows,
  readScopes,
  textOr,
  valueOf,
  type Json,
  type OnlineAnswer,
} from "./online-call";

export const kMyKeys = "api_my_keys";
export const kKeyCreate = "api_key_create";
export const kKeyRevoke = "api_key_revoke";
export const kMyGrants = "api_my_oauth_grants";
export const kGrantRevoke = "api_oauth_grant_revoke";

export interface ApiKeyRow {
  id: string;
  name: string;
  keyPrefix: string;
  scopes: string[];
  createdAt: string | null;
  lastUsedAt: string | null;
  revokedAt: string | null;
}

export interface CreatedApiKey extends ApiKeyRow {
  /** The whole key: shown once, never stored. */
  key: string;
}

export interface OAuthGrantRow {
  id: string;
  clientId: string;
  clientName: string | null;
  scopes: string[];
  createdAt: string | null;
  lastUsedAt: string | null;
  revokedAt: string | null;
}

function keyRow(row: Json): ApiKeyRow | null {
  const id = row.id;
  if (typeof id !== "string" && typeof id !== "number") return null;
  return {
    id: String(id),
    name: textOr(row.name, "") ?? "",
    keyPrefix: textOr(row.key_prefix, "") ?? "",
    scopes: readScopes(row.scopes),
    createdAt: textOr(row.created_at),
    lastUsedAt: textOr(row.last_used_at),
    revokedAt: textOr(row.revoked_at),
  };
}

function grantRow(row: Json): OAuthGrantRow | null {
  const id = row.id;
  const clientId = row.client_id;
  if ((typeof id !== "string" && typeof id !== "number") || typeof clientId !== "string")
    return null;
  return {
    id: String(id),
    clientId,
    clientName: textOr(row.client_name),
    scopes: readScopes(row.scopes),
    createdAt: textOr(row.created_at),
    lastUsedAt: textOr(row.last_used_at),
    revokedAt: textOr(row.revoked_at),
  };
}

/** The keys not revoked. */
export async function listApiKeys(
  client: ServiceClient | null,
): Promise<OnlineAnswer<ApiKeyRow[]>> {
  const answer = await callProcedure(client, kMyKeys, {}, (value) => readRows(value, keyRow));
  return answer.kind === "value" ? valueOf(answer.value.filter((k) => !k.revokedAt)) : answer;
}

export const kKeyNameMaxLength = 80;
export type KeyAccess = "read" | "write";
export const kScopesOf: Record<KeyAccess, string[]> = {
  read: ["notes:read"],
  write: ["notes:read", "notes:write"],
};

export function createApiKey(
  client: ServiceClient | null,
  name: string,
  access: KeyAccess,
): Promise<OnlineAnswer<CreatedApiKey>> {
  return callProcedure(
    client,
    kKeyCreate,
    { p_name: name.trim().slice(0, kKeyNameMaxLength), p_scopes: kScopesOf[access] },
    (value) => {
      if (!isRecord(value) || typeof value.key !== "string" || value.key === "") return null;
      const row = keyRow(value);
      return row && { ...row, key: value.key };
    },
  );
}

/** True when this call revoked the key, false when it was revoked already. */
export function revokeApiKey(
  client: ServiceClient | null,
  id: string,
): Promise<OnlineAnswer<boolean>> {
  return callProcedure(client, kKeyRevoke, { p_id: id }, readBoolean);
}

/** The approved apps not revoked. */
export async function listGrants(
  client: ServiceClient | null,
): Promise<OnlineAnswer<OAuthGrantRow[]>> {
  const answer = await callProcedure(client, kMyGrants, {}, (value) => readRows(value, grantRow));
  return answer.kind === "value" ? valueOf(answer.value.filter((g) => !g.revokedAt)) : answer;
}

/**
 * Disconnects an app: the account's grant is revoked, then the service's sign-in side drops
 * that app's authorization of this user (one it no longer knows counts as dropped). True when
 * this call revoked the grant, false when it was revoked already.
 */
export async function revokeGrant(
  client: ServiceClient | null,
  clientId: string,
): Promise<OnlineAnswer<boolean>> {
  if (!client) return failureOf(kNoServiceText);
  const revoked = await callProcedure(client, kGrantRevoke, { p_client_id: clientId }, readBoolean);
  if (revoked.kind !== "value") return revoked;
  const dropped = await client.auth.revokeOAuthGrant(clientId);
  if (!dropped.ok && dropped.error.status !== 404) return answerOfError(dropped.error);
  return revoked;
}
