// One remote call under its time bound: it is aborted when the bound runs out and then fails
// with `CloudTimeoutError`, whatever the request does afterwards. A service failure becomes the
// error the engines tell apart.

import type { Clock } from "../native";
import type { RpcOptions, ServiceResult } from "../service";
import {
  CloudNetworkError,
  CloudServiceError,
  CloudTimeoutError,
  FolderRootRevokedError,
  NotAuthenticatedError,
} from "./errors";

export const kRemoteTimeoutMs = 10_000;

/** What sync needs of the service client: its remote procedures. */
export interface SyncService {
  rpc<T = unknown>(
    name: string,
    args?: Record<string, unknown>,
    options?: RpcOptions,
  ): Promise<ServiceResult<T>>;
}

const kRevokedMessages = new Set(["root_writer_revoked", "folder_root_inactive"]);
const kSignInCodes = new Set(["no_session", "bad_jwt", "401"]);

export interface RemoteCaller {
  call<T>(name: string, args: Record<string, unknown>): Promise<T>;
}

export function remoteCaller(
  service: SyncService,
  clock: Clock,
  timeoutMs: number,
  /** The folder whose writer the calls carry, for the revoked-root refusals; null for the account. */
  rootId: string | null,
): RemoteCaller {
  return {
    call<T>(name: string, args: Record<string, unknown>): Promise<T> {
      const abort = new AbortController();
      return new Promise<T>((resolve, reject) => {
        let settled = false;
        const cancel = clock.after(timeoutMs, () => {
          if (settled) return;
          settled = true;
          abort.abort();
          reject(new CloudTimeoutError());
        });
        service.rpc<T>(name, args, { signal: abort.signal }).then(
          (answer) => {
            if (settled) return;
            settled = true;
            cancel();
            if (answer.ok) return resolve(answer.value);
            const { error } = answer;
            if (error.status === 0) return reject(new CloudNetworkError(error.message));
            if (error.status === 401 || kSignInCodes.has(error.code))
              return reject(new NotAuthenticatedError());
            if (rootId !== null && kRevokedMessages.has(error.message))
              return reject(new FolderRootRevokedError(rootId));
            reject(new CloudServiceError(error));
          },
          (error: unknown) => {
            if (settled) return;
            settled = true;
            cancel();
            reject(error);
          },
        );
      });
    },
  };
}
