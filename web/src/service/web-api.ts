// The website's web API under `/api/`: on the page's own origin in a browser, on the website
// origin inside the desktop shell. JSON both ways, the session's token as the bearer when signed
// in, nothing cached; a refusal is read into the same failure shape as the service's.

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

/**
 * The full address of a web API path: the page's own origin in a browser, the website's in the
 * desktop shell. It throws for what is not a path (a caller's fault), so a request never leaves
 * that origin. The page's layout owns the rule and hands it in.
 */
export type ApiUrlResolver = (path: string) => string;

export interface WebApiRequest {
  method?: "GET" | "POST" | "PUT" | "PATCH" | "DELETE";
  body?: unknown;
  signal?: AbortSignal;
}

export function createWebApi(
  resolveUrl: ApiUrlResolver,
  fetchFn: typeof fetch,
  token: TokenSource,
) {
  return async function webApi<T = unknown>(
    path: string,
    request: WebApiRequest = {},
  ): Promise<ServiceResult<T>> {
    let url: string;
    try {
      url = resolveUrl(path);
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
