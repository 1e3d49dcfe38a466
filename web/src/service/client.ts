// The one client of the online service for a page: sign-in and the shared session, tables,
// procedures, stored files, the website's web API and device requests, over one set of settings.

import type { Clock } from "../native";
import type { KeyValueStorage } from "../base/storage";
import { createServiceAuth, type ServiceAuth, type WebLocks } from "./auth";
import { createDataApi, type Row, type RpcOptions, type Table, type TokenSource } from "./data";
import { deviceRequest } from "./device-request";
import { succeed, type ServiceResult } from "./errors";
import { createServiceHttp } from "./http";
import { createPkceStore, type PkceCrypto } from "./pkce";
import { createSessionStore, type StorageWatch } from "./session-store";
import type { ServiceSettings } from "./settings";
import { createStorageApi, type Bucket } from "./storage";
import { createWebApi, type ApiUrlResolver, type WebApiRequest } from "./web-api";

export interface ServiceClientDeps {
  settings: ServiceSettings;
  fetch: typeof fetch;
  /** The window storage shared by every window. */
  storage: () => KeyValueStorage | null;
  /** Changes of that storage made by other windows. */
  watchStorage: StorageWatch;
  locks: () => WebLocks | undefined;
  crypto: PkceCrypto;
  clock: Clock;
  now: () => number;
  /** Where a web API path goes (the layout's rule for this page). */
  resolveApiUrl: ApiUrlResolver;
  /** Refresh the session on a timer ahead of expiry (pages: yes; short-lived tools: no). */
  autoRefresh?: boolean;
}

export interface ServiceClient {
  readonly settings: ServiceSettings;
  readonly auth: ServiceAuth;
  table<R extends Row = Row>(name: string): Table<R>;
  rpc<T = unknown>(
    name: string,
    args?: Record<string, unknown>,
    options?: RpcOptions,
  ): Promise<ServiceResult<T>>;
  storage(bucket: string): Bucket;
  webApi<T = unknown>(path: string, request?: WebApiRequest): Promise<ServiceResult<T>>;
  deviceRequest<T = unknown>(path: string, body: unknown): Promise<ServiceResult<T>>;
  /** Ends timers and watches: the page is going away. */
  stop(): void;
}

export function createServiceClient(deps: ServiceClientDeps): ServiceClient {
  const http = createServiceHttp(deps.settings, deps.fetch);
  const auth = createServiceAuth({
    http,
    store: createSessionStore(deps.storage, deps.watchStorage),
    pkce: createPkceStore(deps.storage, deps.crypto),
    locks: deps.locks,
    clock: deps.clock,
    now: deps.now,
    autoRefresh: deps.autoRefresh ?? true,
  });
  const token: TokenSource = async () => {
    const session = await auth.session();
    return session.ok ? succeed(session.value?.access_token ?? null) : session;
  };
  const { table, rpc } = createDataApi(http, token);
  return {
    settings: deps.settings,
    auth,
    table,
    rpc,
    storage: createStorageApi(http, token),
    webApi: createWebApi(deps.resolveApiUrl, deps.fetch, token),
    deviceRequest: (path, body) =>
      deviceRequest(
        {
          resolveUrl: deps.resolveApiUrl,
          fetch: deps.fetch,
          clock: deps.clock,
          session: auth.session,
        },
        path,
        body,
      ),
    stop: () => auth.stop(),
  };
}
