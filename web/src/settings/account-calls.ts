// The Account section's calls to the online service: the e-mail updates preference, whether
// account deletion is switched on, and the deletion request itself (the website's web API).

import type { ServiceClient, ServiceResult } from "../service/index";
import { callProcedure, isRecord, readBoolean, type OnlineAnswer } from "./online-call";

export const kEmailPreferenceGet = "email_preference_get";
export const kEmailPreferenceSet = "email_preference_set";
export const kDeletionReadiness = "account_deletion_readiness";
export const kAccountDeletePath = "/api/account/delete";
/** The web API's refusal while the deletion service is not verified yet. */
export const kDeletionNotReadyCode = "account_deletion_not_ready";

export function getEmailPreference(client: ServiceClient | null): Promise<OnlineAnswer<boolean>> {
  return callProcedure(client, kEmailPreferenceGet, {}, readBoolean);
}

export function setEmailPreference(
  client: ServiceClient | null,
  enabled: boolean,
): Promise<OnlineAnswer<boolean>> {
  return callProcedure(client, kEmailPreferenceSet, { p_enabled: enabled }, readBoolean);
}

/** Whether the service accepts deletion requests now; anything but {enabled: true} is "no". */
export async function deletionReady(client: ServiceClient | null): Promise<boolean> {
  const answer = await callProcedure(client, kDeletionReadiness, {}, (value) =>
    isRecord(value) ? value.enabled === true : null,
  );
  return answer.kind === "value" && answer.value;
}

export type DeletionOutcome =
  "accepted" | "not-ready" | "too-many" | "session-expired" | "no-session" | "failed";

export const kDeletionTexts: Record<DeletionOutcome, string> = {
  accepted: "Your deletion request was accepted and you have been signed out.",
  "not-ready":
    "Account deletion is temporarily unavailable while the deletion service is being verified.",
  "too-many": "Too many deletion requests. Try again later.",
  "session-expired": "Your session expired. Sign in again before deleting your account.",
  "no-session": "Sign in again before deleting your account.",
  failed: "We could not queue account deletion. Try again or email support.",
};

/** The deletion request's answer as the section reads it (status 0: no answer arrived). */
export function deletionOutcomeOf(answer: ServiceResult<unknown>): DeletionOutcome {
  if (answer.ok) return "accepted";
  const { status, code } = answer.error;
  if (status === 503 && code === kDeletionNotReadyCode) return "not-ready";
  if (status === 429) return "too-many";
  if (status === 401) return "session-expired";
  return "failed";
}

/**
 * Asks the website to delete the signed-in account. Once it is accepted the session ends here,
 * which every other window hears through the shared stored session.
 */
export async function requestAccountDeletion(
  client: ServiceClient | null,
): Promise<DeletionOutcome> {
  if (!client) return "no-session";
  const session = await client.auth.session();
  if (!session.ok) return session.error.status === 401 ? "session-expired" : "failed";
  if (!session.value) return "no-session";
  const outcome = deletionOutcomeOf(await client.webApi(kAccountDeletePath, { method: "POST" }));
  // The service has revoked the credentials already; ending the session here also clears it
  // from the storage every window shares. A failure to tell the service changes nothing.
  if (outcome === "accepted") await client.auth.signOut();
  return outcome;
}

/** What the confirmation field must hold, exactly. */
export const kDeleteConfirmWord = "DELETE";
export const canRequestDeletion = (typed: string) => typed === kDeleteConfirmWord;
