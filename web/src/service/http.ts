// Requests to the service in its wire contract: the publishable key in `apikey`, a signed-in
// request's token as `authorization: Bearer`, JSON both ways, nothing cached. An answer is its
// JSON value, or the service's error object as a failure value; a request that never got an
// answer fails with status 0. Tokens go only into headers, never into a message.

import {
  errorFromAnswer,
  failWith,
  kBadAnswerCode,
  kNetworkErrorCode,
  succeed,
  thrownText,
  type ServiceResult,
} from "./errors";
import type { ServiceSettings } from "./settings";

export const kBadAnswerText = "The service's answer could not be read";

export interface ServiceAnswer<T = unknown> {
  status: number;
  headers: Headers;
  body: T;
}

export interface ServiceRequest {
  method: "GET" | "POST" | "PUT" | "DELETE";
  /** The path below the service's address, with its query: `/auth/v1/token?grant_type=password`. */
  path: string;
  /** A JSON value, or raw bytes with `contentType`. */
  body?: unknown;
  contentType?: string;
  accessToken?: string | null;
  /** How the answer's body is read: JSON (the default) or as a Blob (stored files). */
  answer?: "json" | "blob";
  signal?: AbortSignal;
  /** "manual": a redirect is answered as a success with no body, never followed. */
  redirect?: "manual";
}

export interface ServiceHttp {
  send<T = unknown>(request: ServiceRequest): Promise<ServiceResult<ServiceAnswer<T>>>;
  readonly settings: ServiceSettings;
}

export function createServiceHttp(settings: ServiceSettings, fetchFn: typeof fetch): ServiceHttp {
  return {
    settings,
    async send<T>(request: ServiceRequest) {
      const headers: Record<string, string> = { apikey: settings.publishableKey };
      if (request.accessToken) headers.authorization = `Bearer ${request.accessToken}`;
      let body: BodyInit | undefined;
      if (request.body instanceof Blob || request.body instanceof ArrayBuffer) {
        body = request.body;
        headers["content-type"] = request.contentType ?? "application/octet-stream";
      } else if (request.body instanceof Uint8Array) {
        body = new Blob([request.body as Uint8Array<ArrayBuffer>]);
        headers["content-type"] = request.contentType ?? "application/octet-stream";
      } else if (request.body !== undefined) {
        body = JSON.stringify(request.body);
        headers["content-type"] = "application/json";
      }
      let response: Response;
      try {
        response = await fetchFn(settings.serviceUrl + request.path, {
          method: request.method,
          headers,
          body,
          cache: "no-store",
          credentials: "omit",
          signal: request.signal,
          ...(request.redirect ? { redirect: request.redirect } : {}),
        });
      } catch (error) {
        return failWith(0, kNetworkErrorCode, thrownText(error));
      }
      // A browser hides a redirect not followed as an opaque answer; Node shows its status.
      if (
        request.redirect === "manual" &&
        (response.type === "opaqueredirect" || (response.status >= 300 && response.status < 400))
      ) {
        return succeed({ status: response.status, headers: response.headers, body: null as T });
      }
      return readAnswer<T>(response, request.answer ?? "json");
    },
  };
}

async function readAnswer<T>(
  response: Response,
  kind: "json" | "blob",
): Promise<ServiceResult<ServiceAnswer<T>>> {
  let text: string;
  if (response.ok && kind === "blob") {
    try {
      const blob = await response.blob();
      return succeed({ status: response.status, headers: response.headers, body: blob as T });
    } catch (error) {
      return failWith(0, kNetworkErrorCode, thrownText(error));
    }
  }
  try {
    text = await response.text();
  } catch (error) {
    return failWith(0, kNetworkErrorCode, thrownText(error));
  }
  let parsed: unknown = null;
  if (text.length > 0) {
    try {
      parsed = JSON.parse(text);
    } catch {
      if (response.ok) return failWith(response.status, kBadAnswerCode, kBadAnswerText);
      parsed = null;
    }
  }
  if (!response.ok) {
    return {
      ok: false,
      error: errorFromAnswer(response.status, parsed, response.statusText || kBadAnswerText),
    };
  }
  return succeed({ status: response.status, headers: response.headers, body: parsed as T });
}
