// The failures of account and folder sync, as values the engines tell apart: no service, no
// session, a folder taken over by another device, no answer in time, no network, and the
// service's own refusals. A writer credential never reaches any of their texts.

import type { ServiceError } from "../service";

export const kSignInRequiredText = "Sign in required";
export const kFolderRevokedText = "This folder is connected on another device.";
export const kCloudUnavailableText = "Cloud sync is not configured";
export const kCloudTimedOutText = "Cloud sync timed out";

/** No online service is configured for this page. */
export class CloudUnavailableError extends Error {
  constructor() {
    super(kCloudUnavailableText);
    this.name = "CloudUnavailableError";
  }
}

/** The call needs a signed-in session and has none (or the service refused it). */
export class NotAuthenticatedError extends Error {
  constructor() {
    super(kSignInRequiredText);
    this.name = "NotAuthenticatedError";
  }
}

/** Another device holds the folder's writer credential now, or the root is no longer active. */
export class FolderRootRevokedError extends Error {
  readonly rootId: string;
  constructor(rootId: string) {
    super(kFolderRevokedText);
    this.name = "FolderRootRevokedError";
    this.rootId = rootId;
  }
}

/** A remote call that did not answer within its bound; it was aborted. */
export class CloudTimeoutError extends Error {
  constructor() {
    super(kCloudTimedOutText);
    this.name = "CloudTimeoutError";
  }
}

/** No answer arrived (the network, or an aborted request): retried by the next cycle. */
export class CloudNetworkError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "CloudNetworkError";
  }
}

/** The service answered with a refusal. */
export class CloudServiceError extends Error {
  readonly code: string;
  readonly status: number;
  constructor(error: ServiceError) {
    super(error.message);
    this.name = "CloudServiceError";
    this.code = error.code;
    this.status = error.status;
  }
}

const kNetworkTexts = ["fetch failed", "Failed to fetch", "Load failed", "NetworkError"];

/** Whether a cycle's failure is the network's, which never halts an engine. */
export function isNetworkFailure(error: unknown, online: boolean): boolean {
  if (!online) return true;
  if (error instanceof CloudNetworkError || error instanceof CloudTimeoutError) return true;
  return error instanceof TypeError && kNetworkTexts.some((text) => error.message.includes(text));
}

/** The message of a failure, for a status detail. */
export function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : String(error);
}
