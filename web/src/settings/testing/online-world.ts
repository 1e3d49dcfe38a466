// A signed-in page (or not) whose service answers through `answer`, recording every request:
// the settings calls' tests read what was sent and how each answer was taken.

import { kSessionKey } from "../../service/session-store";
import { jsonAnswer, sharedBrowser, testSession } from "../../service/testing/windows";

export interface Asked {
  method: string;
  path: string;
  query: string;
  body: unknown;
  auth: string | null;
}

export type Answer = (asked: Asked) => Response | Promise<Response>;

export const kWorldToken = "tok-settings";
export const refusal = (status: number, code: string, message: string) =>
  jsonAnswer(status, { status, code, message, details: null });
export { jsonAnswer };

export function onlineWorld(answer: Answer, options: { signedIn?: boolean } = {}) {
  const asked: Asked[] = [];
  const browser = sharedBrowser();
  if (options.signedIn !== false)
    browser.storage.setItem(kSessionKey, JSON.stringify(testSession("u1", kWorldToken)));
  const fetch: typeof globalThis.fetch = async (input, init) => {
    const url = new URL(String(input));
    const entry: Asked = {
      method: init?.method ?? "GET",
      path: url.pathname,
      query: url.search,
      body: init?.body ? (JSON.parse(String(init.body)) as unknown) : null,
      auth: new Headers(init?.headers).get("authorization"),
    };
    asked.push(entry);
    return answer(entry);
  };
  const client = browser.openWindow({ fetch, pageOrigin: "http://website.test" });
  return {
    client,
    asked,
    browser,
    /** Another window of the same browser. */
    another: () => browser.openWindow({ fetch, pageOrigin: "http://website.test" }),
    /** The procedures called, in order. */
    procedures: () =>
      asked.filter((a) => a.path.startsWith("/rpc/v1/")).map((a) => a.path.slice(8)),
  };
}
