// An online service in memory with the sync procedures' working: rows per id with revisions,
// the per-user hybrid clock that stamps every write, pulls cut at their row and byte bounds,
// the (id, rev) listing, and a batch refused whole with a class 23 code when one of its notes
// breaks a rule. Tests hold requests at a gate, fail the next ones, and count them.

import type { RpcOptions, ServiceResult } from "../../service";
import type { SyncService } from "../remote-call";

export interface StoredRow {
  id: string;
  title: string;
  markdown: string;
  created_at_ms: number;
  updated_at_ms: number;
  rev: number;
  deleted: boolean;
  locked: boolean;
  deleted_at: number | null;
  recovery_source_doc_id: string | null;
  recovery_source_rev: number | null;
  recovery_source_hash: string | null;
}

export interface FakeCall {
  name: string;
  args: Record<string, unknown>;
}

type Failure = { status: number; code: string; message: string };

export interface FakeCloudService extends SyncService {
  rows: Map<string, StoredRow>;
  calls: FakeCall[];
  /** Requests of these procedures wait until `release()` (or the caller's abort). */
  hold(...names: string[]): void;
  release(): void;
  /** The next request (of that procedure, or any) fails so. */
  failNext(failure: Failure, name?: string): void;
  /** A pushed note whose Markdown holds this text breaks a rule (class 23). */
  breakingText: string;
  /** Answers a push of these ids with this reason instead of storing them. */
  refuse: Map<string, string>;
  /** Reconciliations answered by `get_document_sync_reconciliation`. */
  reconciliationsById: Map<string, Record<string, unknown>>;
  count(name: string): number;
}

const kBreakCode = "23514";

const ok = <T>(value: T): ServiceResult<T> => ({ ok: true, value });
const fail = (f: Failure): ServiceResult<never> => ({
  ok: false,
  error: { status: f.status, code: f.code, message: f.message, details: null },
});

export function fakeCloudService(): FakeCloudService {
  const rows = new Map<string, StoredRow>();
  const calls: FakeCall[] = [];
  let clock = 0;
  let held = new Set<string>();
  let waiting: (() => void)[] = [];
  const failures: { failure: Failure; name?: string }[] = [];

  const stamp = (pushed: number) => {
    clock = Math.max(pushed, clock + 1);
    return clock;
  };

  const service: FakeCloudService = {
    rows,
    calls,
    breakingText: "\u0000BREAK",
    refuse: new Map(),
    reconciliationsById: new Map(),
    hold: (...names) => void names.forEach((n) => held.add(n)),
    release() {
      held = new Set();
      const go = waiting;
      waiting = [];
      go.forEach((resume) => resume());
    },
    failNext: (failure, name) => void failures.push({ failure, name }),
    count: (name) => calls.filter((c) => c.name === name).length,
    async rpc<T>(
      name: string,
      args: Record<string, unknown> = {},
      options: RpcOptions = {},
    ): Promise<ServiceResult<T>> {
      calls.push({ name, args: structuredClone(args) });
      if (held.has(name)) {
        const aborted = await new Promise<boolean>((resume) => {
          waiting.push(() => resume(false));
          options.signal?.addEventListener("abort", () => resume(true));
        });
        if (aborted)
          return fail({ status: 0, code: "network_error", message: "aborted" }) as ServiceResult<T>;
      }
      const at = failures.findIndex((f) => f.name === undefined || f.name === name);
      if (at >= 0) {
        const [taken] = failures.splice(at, 1);
        return fail(taken!.failure) as ServiceResult<T>;
      }
      return answer(name, args) as ServiceResult<T>;
    },
  };

  function answer(name: string, args: Record<string, unknown>): ServiceResult<unknown> {
    switch (name) {
      case "pull_documents": {
        const limit = Number(args.p_limit ?? 500);
        const maxBytes = Number(args.p_max_bytes ?? 16 * 1024 * 1024);
        const after = typeof args.p_after_ms === "number" ? args.p_after_ms : -Infinity;
        const ids = Array.isArray(args.p_ids) ? new Set(args.p_ids as string[]) : null;
        const chosen = [...rows.values()]
          .filter((r) => r.updated_at_ms > after && (!ids || ids.has(r.id)))
          .sort((a, b) => a.updated_at_ms - b.updated_at_ms);
        const out: StoredRow[] = [];
        let bytes = 0;
        for (const row of chosen) {
          const size = JSON.stringify(row).length;
          if (out.length >= limit || (out.length > 0 && bytes + size > maxBytes)) break;
          out.push(structuredClone(row));
          bytes += size;
        }
        return ok({ rows: out, more: out.length < chosen.length });
      }
      case "list_document_revs": {
        const after = typeof args.p_after_id === "string" ? args.p_after_id : null;
        const limit = Number(args.p_limit ?? 1000);
        return ok(
          [...rows.values()]
            .filter((r) => after === null || r.id > after)
            .sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0))
            .slice(0, limit)
            .map((r) => ({ id: r.id, rev: r.rev, updatedAt: r.updated_at_ms, deleted: r.deleted })),
        );
      }
      case "push_documents":
      case "push_folder_documents": {
        const docs = args.docs as Record<string, unknown>[];
        if (docs.some((d) => String(d.markdown ?? "").includes(service.breakingText)))
          return fail({ status: 400, code: kBreakCode, message: "document breaks a rule" });
        return ok(docs.map(write));
      }
      case "get_document_sync_reconciliation":
        return ok(service.reconciliationsById.get(String(args.p_doc_id)) ?? null);
      default:
        return fail({ status: 404, code: "42883", message: `unknown procedure ${name}` });
    }
  }

  function write(doc: Record<string, unknown>) {
    const id = String(doc.id);
    const refusal = service.refuse.get(id);
    if (refusal !== undefined) return { id, applied: false, reason: refusal };
    const rev = Number(doc.rev);
    const stored = rows.get(id);
    const deleted = doc.deleted === true;
    const markdown = deleted ? "" : String(doc.markdown ?? "");
    const title = String(doc.title ?? "");
    if (stored) {
      const same =
        stored.rev === rev &&
        stored.markdown === markdown &&
        stored.title === title &&
        stored.deleted === deleted;
      if (stored.rev > rev || (stored.rev === rev && !same))
        return {
          id,
          applied: false,
          reason: "stale",
          rev: stored.rev,
          updatedAt: stored.updated_at_ms,
        };
      if (same) return { id, applied: true, rev: stored.rev, updatedAt: stored.updated_at_ms };
    }
    const row: StoredRow = {
      id,
      title,
      markdown,
      created_at_ms: Number(doc.createdAt ?? doc.updatedAt),
      updated_at_ms: stamp(Number(doc.updatedAt)),
      rev,
      deleted,
      locked: doc.locked === true,
      deleted_at: deleted ? (stored?.deleted_at ?? clock) : null,
      recovery_source_doc_id:
        typeof doc.recoverySourceDocId === "string" ? doc.recoverySourceDocId : null,
      recovery_source_rev: typeof doc.recoverySourceRev === "number" ? doc.recoverySourceRev : null,
      recovery_source_hash:
        typeof doc.recoverySourceHash === "string" ? doc.recoverySourceHash : null,
    };
    rows.set(id, row);
    return { id, applied: true, rev: row.rev, updatedAt: row.updated_at_ms };
  }

  return service;
}
