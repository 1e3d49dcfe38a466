// The "Your AI keys" block's calls: the account's own provider keys as the service lists them
// (a hint of the last characters, never the key), storing one and removing one. The key text
// goes to the service in the call's body only: no failure text this answers carries it.

import type { ServiceClient } from "../service/index";
import { callProcedure, readRows, textOr, type Json, type OnlineAnswer } from "./online-call";

export const kMyAiKeys = "billing_my_byok_keys";
export const kStoreAiKey = "store_byok_key";
export const kDeleteAiKey = "delete_byok_key";

export type AiProvider = "openai" | "anthropic" | "google";
/** In the order the block lists them. */
export const kAiProviders: readonly { id: AiProvider; name: string }[] = [
  { id: "openai", name: "OpenAI" },
  { id: "anthropic", name: "Anthropic" },
  { id: "google", name: "Google" },
];

export interface AiKeyRow {
  id: string;
  provider: string;
  keyHint: string;
  status: string;
  lastVerifiedAt: string | null;
  createdAt: string | null;
}

function aiKeyRow(row: Json): AiKeyRow | null {
  if (typeof row.provider !== "string") return null;
  return {
    id: String(row.id ?? row.provider),
    provider: row.provider,
    keyHint: textOr(row.key_hint, "") ?? "",
    status: textOr(row.status, "") ?? "",
    lastVerifiedAt: textOr(row.last_verified_at),
    createdAt: textOr(row.created_at),
  };
}

export function listAiKeys(client: ServiceClient | null): Promise<OnlineAnswer<AiKeyRow[]>> {
  return callProcedure(client, kMyAiKeys, {}, (value) => readRows(value, aiKeyRow));
}

/** A stored key that still counts: revoked ones give way to a new field. */
export const keyInUse = (row: AiKeyRow) => row.status !== "revoked";

export const kHiddenKeyText = "[key hidden]";

/** The text with every copy of the secret (as typed or trimmed) replaced, in one pass. */
export function withoutSecret(text: string, secret: string): string {
  const copies = [...new Set([secret, secret.trim()])]
    .filter((copy) => copy.length > 0)
    .sort((a, b) => b.length - a.length)
    .map((copy) => copy.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"));
  return copies.length === 0
    ? text
    : text.replace(new RegExp(copies.join("|"), "g"), kHiddenKeyText);
}

export async function storeAiKey(
  client: ServiceClient | null,
  provider: AiProvider,
  key: string,
): Promise<OnlineAnswer<true>> {
  const answer = await callProcedure(
    client,
    kStoreAiKey,
    { p_provider: provider, p_key: key.trim() },
    () => true as const,
  );
  // A service may echo what it refused; the key never goes further than this call.
  return answer.kind === "error"
    ? { kind: "error", message: withoutSecret(answer.message, key) }
    : answer;
}

export function deleteAiKey(
  client: ServiceClient | null,
  provider: string,
): Promise<OnlineAnswer<true>> {
  return callProcedure(client, kDeleteAiKey, { p_provider: provider }, () => true as const);
}
