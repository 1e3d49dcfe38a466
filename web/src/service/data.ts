// Tables and remote procedures in the service's wire contract: `POST /rest/v1/<table>/<action>`
// with the query as a JSON body, `POST /rpc/v1/<name>` with the arguments as an object. Each call
// carries the signed-in session's token when there is one; row-level security decides the rest.

import { succeed, type ServiceResult } from "./errors";
import type { ServiceHttp } from "./http";

export type FilterOp = "eq" | "neq" | "lt" | "lte" | "gt" | "gte" | "like" | "ilike" | "in" | "is";
export type Filter = { column: string; op: FilterOp | "not_is"; value: unknown };
export interface Order {
  column: string;
  ascending?: boolean;
}

export interface SelectQuery {
  columns?: string[];
  filters?: Filter[];
  order?: Order[];
  limit?: number;
  offset?: number;
}

export type Row = Record<string, unknown>;

export interface SelectedRows<R> {
  rows: R[];
  /** Where the same read goes on when the answer was cut at the service's budget, else null. */
  nextOffset: number | null;
}

export interface Table<R extends Row = Row> {
  select(query?: SelectQuery): Promise<ServiceResult<SelectedRows<R>>>;
  insert(rows: Partial<R>[], options?: { onConflict?: string[] }): Promise<ServiceResult<R[]>>;
  update(values: Partial<R>, filters: Filter[]): Promise<ServiceResult<R[]>>;
  delete(filters: Filter[]): Promise<ServiceResult<R[]>>;
}

export interface RpcOptions {
  /** Aborts the request; it then fails as a network failure (status 0). */
  signal?: AbortSignal;
}

/** The access token of the signed-in session, null when signed out, or the failure to get it. */
export type TokenSource = () => Promise<ServiceResult<string | null>>;

/** The end offset of a cut answer's `Content-Range: <first>-<last>/*`. */
function nextOffsetOf(status: number, range: string | null): number | null {
  if (status !== 206 || !range) return null;
  const last = /^\s*\d+-(\d+)\//.exec(range);
  return last ? Number(last[1]) + 1 : null;
}

export function createDataApi(http: ServiceHttp, token: TokenSource) {
  const post = async <T>(path: string, body: unknown, signal?: AbortSignal) => {
    const accessToken = await token();
    if (!accessToken.ok) return accessToken;
    return http.send<T>({ method: "POST", path, body, accessToken: accessToken.value, signal });
  };
  const rowsOf = async <R>(path: string, body: unknown): Promise<ServiceResult<R[]>> => {
    const answer = await post<R[]>(path, body);
    return answer.ok ? succeed(Array.isArray(answer.value.body) ? answer.value.body : []) : answer;
  };

  function table<R extends Row = Row>(name: string): Table<R> {
    const base = `/rest/v1/${encodeURIComponent(name)}/`;
    return {
      async select(query = {}) {
        const answer = await post<R[]>(base + "select", query);
        if (!answer.ok) return answer;
        return succeed({
          rows: Array.isArray(answer.value.body) ? answer.value.body : [],
          nextOffset: nextOffsetOf(answer.value.status, answer.value.headers.get("content-range")),
        });
      },
      insert: (rows, options = {}) =>
        rowsOf<R>(base + "insert", {
          rows,
          ...(options.onConflict ? { onConflict: options.onConflict } : {}),
        }),
      update: (values, filters) => rowsOf<R>(base + "update", { values, filters }),
      delete: (filters) => rowsOf<R>(base + "delete", { filters }),
    };
  }

  async function rpc<T = unknown>(
    name: string,
    args: Record<string, unknown> = {},
    options: RpcOptions = {},
  ): Promise<ServiceResult<T>> {
    const answer = await post<T>(`/rpc/v1/${encodeURIComponent(name)}`, args, options.signal);
    return answer.ok ? succeed(answer.value.body) : answer;
  }

  return { table, rpc };
}
