// A device request: a POST of JSON to a web API path as the signed-in user, for the calls that
// register this device or act for it. It needs a session, gives up after 5 seconds, and counts
// as signed out when the signed-in user changed while it ran, so an answer meant for one account
// never lands in another's.

import type { Clock } from "../native";
import { failWith, kNetworkErrorCode, succeed, thrownText, type ServiceResult } from "./errors";
import type { ServiceSession } from "./session-store";
import type { ApiUrlResolver } from "./web-api";

export const kDeviceRequestTimeoutMs = 5_000;
export const kDeviceSignInText = "Sign in to continue";
export const kDeviceRefusedText = "Could not complete this request";

export interface DeviceRequestDeps {
  resolveUrl: ApiUrlResolver;
  fetch: typeof fetch;
  clock: Clock;
  /** The current session (refreshed when due), or null. */
  session(): Promise<ServiceResult<ServiceSession | null>>;
}

export async function deviceRequest<T = unknown>(
  deps: DeviceRequestDeps,
  path: string,
  body: unknown,
): Promise<ServiceResult<T>> {
  const signedOut = () => failWith<T>(401, "unauthenticated", kDeviceSignInText);
  const before = await deps.session();
  if (!before.ok || !before.value?.access_token) return signedOut();
  let url: string;
  try {
    url = deps.resolveUrl(path);
  } catch (error) {
    return failWith(0, "bad_path", thrownText(error));
  }
  const userId = before.value.user.id;
  const abort = new AbortController();
  const cancel = deps.clock.after(kDeviceRequestTimeoutMs, () => abort.abort());
  let status = 0;
  let answer: unknown;
  try {
    const response = await deps.fetch(url, {
      method: "POST",
      credentials: "same-origin",
      cache: "no-store",
      headers: {
        Authorization: `Bearer ${before.value.access_token}`,
        "Content-Type": "application/json",
      },
      body: JSON.stringify(body ?? {}),
      signal: abort.signal,
    });
    status = response.status;
    if (response.ok) answer = await response.json();
  } catch (error) {
    if (status === 0) return failWith(0, kNetworkErrorCode, thrownText(error));
    return failWith(status, "bad_answer", kDeviceRefusedText);
  } finally {
    cancel();
  }
  const after = await deps.session();
  if (!after.ok || after.value?.user.id !== userId) return signedOut();
  if (status === 401) return signedOut();
  if (status < 200 || status >= 300) return failWith(status, String(status), kDeviceRefusedText);
  return succeed(answer as T);
}
