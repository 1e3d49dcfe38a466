// The website's web API under `/api/`: on the page's own origin in a browser, on the website
// origin inside the desktop shell. JSON both ways, the session's token as the bearer when signed
// in, nothing cached; a refusal is read into the same failure shape as the service's.

import { resolveAppApiUrl } from "../layout/app-links";
import {
  errorFromAnswer,
  failWith,
  kBadAnswerCode,
  kNetworkErrorCode,
  succeed,
  thrownText,
  type ServiceResult,
} from "./errors";
import type { TokenSource } from "./data";
import { kBadAnswerText } from "./http";

export interface WebApiWhere {
  nativeShell: boolean;
  pageOrigin: string | null;
  websiteOrigin: string;
}

export interface WebApiRequest {
  method?: "GET" | "POST" | "PUT" | "PATCH" | "DELETE";
  body?: unknown;
  signal?: AbortSignal;
}

/** The full address of a web API path; throws only for what is not a path (a caller's fault). */
export function webApiUrl(path: string, where: WebApiWhere): string {
  return resolveAppApiUrl(
    path,
    { nativeShell: where.nativeShell, pageOrigin: where.pageOrigin },
    { websiteOrigin: where.websiteOrigin, supportAddress: "" },
  );
}

export function createWebApi(where: WebApiWhere, fetchFn: typeof fetch, token: TokenSource) {
  return async function webApi<T = unknown>(
    path: string,
    request: WebApiRequest = {},
  ): Promise<ServiceResult<T>> {
    let url: string;
    try {
      url = webApiUrl(path, where);
    } catch (error) {
      return failWith(0, "bad_path", thrownText(error));
    }
    const accessToken = await token();
    if (!accessToken.ok) return accessToken;
    const headers: Record<string, string> = { accept: "application/json" };
    if (accessToken.value) headers.authorization = `Bearer ${accessToken.value}`;
    if (request.body !== undefined) headers["content-type"] = "application/json";
    let response: Response;
    try {
      response = await fetchFn(url, {
        method: request.method ?? (request.body === undefined ? "GET" : "POST"),
        headers,
        body: request.body === undefined ? undefined : JSON.stringify(request.body),
        cache: "no-store",
        credentials: "same-origin",
        signal: request.signal,
      });
    } catch (error) {
      return failWith(0, kNetworkErrorCode, thrownText(error));
    }
    let body: unknown = null;
    try {
      const text = await response.text();
      body = text.length > 0 ? JSON.parse(text) : null;
    } catch {
      if (response.ok) return failWith(response.status, kBadAnswerCode, kBadAnswerText);
    }
    if (!response.ok)
      return {
        ok: false,
        error: errorFromAnswer(response.status, body, response.statusText || kBadAnswerText),
      };
    return succeed(body as T);
  };
}
