// Stored files: `/storage/v1/object/<bucket>/<path>` as the signed-in owner, and signed
// addresses that a media element can read without key or session until they expire. Each path
// segment is percent-encoded, so a name with "?" or "#" stays one name.

import { failWith, succeed, type ServiceResult } from "./errors";
import type { ServiceHttp } from "./http";
import type { TokenSource } from "./data";

export const kBadSignedAnswerText = "The service answered without a signed address";

const encodedPath = (path: string) =>
  path
    .split("/")
    .map((segment) => encodeURIComponent(segment))
    .join("/");

export interface Bucket {
  /** A new object; fails with 23505 when one exists at that path. */
  upload(
    path: string,
    body: Blob | ArrayBuffer | Uint8Array,
    contentType: string,
  ): Promise<ServiceResult<null>>;
  /** Replaces the object or creates it. */
  replace(
    path: string,
    body: Blob | ArrayBuffer | Uint8Array,
    contentType: string,
  ): Promise<ServiceResult<null>>;
  download(path: string): Promise<ServiceResult<Blob>>;
  remove(path: string): Promise<ServiceResult<null>>;
  /** A full address readable by anyone holding it for `expiresIn` seconds (1 to 604,800). */
  signedUrl(path: string, expiresIn: number): Promise<ServiceResult<string>>;
}

export function createStorageApi(http: ServiceHttp, token: TokenSource) {
  return function storage(bucket: string): Bucket {
    const base = `/storage/v1/object/${encodeURIComponent(bucket)}/`;
    const send = async <T>(
      method: "GET" | "POST" | "PUT" | "DELETE",
      path: string,
      extra: { body?: unknown; contentType?: string; answer?: "json" | "blob" } = {},
    ) => {
      const accessToken = await token();
      if (!accessToken.ok) return accessToken;
      return http.send<T>({ method, path, accessToken: accessToken.value, ...extra });
    };
    const done = async (pending: Promise<ServiceResult<unknown>>): Promise<ServiceResult<null>> => {
      const answer = await pending;
      return answer.ok ? succeed(null) : answer;
    };
    return {
      upload: (path, body, contentType) =>
        done(send("POST", base + encodedPath(path), { body, contentType })),
      replace: (path, body, contentType) =>
        done(send("PUT", base + encodedPath(path), { body, contentType })),
      async download(path) {
        const answer = await send<Blob>("GET", base + encodedPath(path), { answer: "blob" });
        return answer.ok ? succeed(answer.value.body) : answer;
      },
      remove: (path) => done(send("DELETE", base + encodedPath(path))),
      async signedUrl(path, expiresIn) {
        const answer = await send<{ signedURL?: unknown }>(
          "POST",
          `/storage/v1/object/sign/${encodeURIComponent(bucket)}/${encodedPath(path)}`,
          { body: { expiresIn } },
        );
        if (!answer.ok) return answer;
        const signed = answer.value.body?.signedURL;
        if (typeof signed !== "string" || !signed.startsWith("/"))
          return failWith(0, "bad_answer", kBadSignedAnswerText);
        return succeed(http.settings.serviceUrl + signed);
      },
    };
  };
}
