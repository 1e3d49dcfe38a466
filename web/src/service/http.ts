// Requests to the service in its wire contract: the publishable key in `apikey`, a signed-in
// request's token as `authorization: Bearer`, JSON both ways, nothing cached. An answer is its
// JSON value, or the service's error object as a failure value; a request that never got an
// answer fails with status 0. Tokens go only into headers or a body, never into an address or
// a message.
//
// A form request is the one exception to the headers: the page runs on its own scheme and the
// service on another origin, so every request with a header of the page's own (or a JSON body)
// costs the browser a preflight round trip first. A form request carries no such header — the
// publishable key, which is public, rides in the query and the fields go form-encoded — so the
// browser sends it at once. It is for the token refresh, whose one secret travels in the body;
// it can carry no access token.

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

interface RequestBase {
  method: "GET" | "POST" | "PUT" | "DELETE";
  /** The path below the service's address, with its query: `/auth/v1/token?grant_type=password`. */
  path: string;
  /** How the answer's body is read: JSON (the default) or as a Blob (stored files). */
  answer?: "json" | "blob";
  signal?: AbortSignal;
  /** "manual": a redirect is answered as a success with no body, never followed. */
  redirect?: "manual";
}

export interface HeaderRequest extends RequestBase {
  /** A JSON value, or raw bytes with `contentType`. */
  body?: unknown;
  contentType?: string;
  accessToken?: string | null;
  form?: undefined;
}

/** Sent without a preflight: the key in the query, `form` form-encoded, no header of its own. */
export interface FormRequest extends RequestBase {
  method: "POST";
  form: Record<string, string>;
  body?: undefined;
  contentType?: undefined;
  accessToken?: undefined;
}

export type ServiceRequest = HeaderRequest | FormRequest;

export const kFormContentType = "application/x-www-form-urlencoded";

/** `path` with the publishable key added to its query. */
function withKeyInQuery(path: string, key: string): string {
  return `${path}${path.includes("?") ? "&" : "?"}apikey=${encodeURIComponent(key)}`;
}

export interface ServiceHttp {
  send<T = unknown>(request: ServiceRequest): Promise<ServiceResult<ServiceAnswer<T>>>;
  readonly settings: ServiceSettings;
}

export function createServiceHttp(settings: ServiceSettings, fetchFn: typeof fetch): ServiceHttp {
  return {
    settings,
    async send<T>(request: ServiceRequest) {
      const { path, headers, body } = request.form
        ? formParts(request, settings.publishableKey)
        : headerParts(request, settings.publishableKey);
      let response: Response;
      try {
        response = await fetchFn(settings.serviceUrl + path, {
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

/** What a form request sends: no header but its form content type, which the browser allows. */
function formParts(request: FormRequest, key: string) {
  return {
    path: withKeyInQuery(request.path, key),
    headers: { "content-type": kFormContentType } as Record<string, string>,
    body: new URLSearchParams(request.form).toString() as BodyInit,
  };
}

function headerParts(request: HeaderRequest, key: string) {
  const headers: Record<string, string> = { apikey: key };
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
  return { path: request.path, headers, body };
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
