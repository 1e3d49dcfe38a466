// The remote side of sync for one scope: the account's notes ("account"), every note of the
// account ("all"), or one folder root with this device's writer credential ("folder"). Pulls and
// fetches go on until the service says nothing is left (`more: false`), never on a short page;
// pushes go in bounded batches, and a batch the service refuses for a data rule is split until
// the note that breaks it stands alone.

import type { Clock } from "../native";
import { cutBatches, isDataRuleCode, utf8Length } from "./batches";
import { noteFromRow, pushShape, type CloudNote } from "./cloud-note";
import { CloudServiceError, CloudUnavailableError } from "./errors";
import { kRemoteTimeoutMs, remoteCaller, type SyncService } from "./remote-call";

export const kPullLimit = 500;
export const kPullMaxBytes = 8 * 1024 * 1024;
export const kFetchIdsPerRequest = 100;
export const kRevsPerRequest = 1000;
export const kInvalidWriterText = "Invalid folder credential";

export type SyncScope = "all" | "account" | { rootId: string; writer: string; generation: number };

export interface PushResult {
  id: string;
  applied: boolean;
  reason?: string;
  /** The stored rev and stamp when the service answered them. */
  rev?: number;
  updatedAt?: number;
}

export interface RevEntry {
  id: string;
  rev: number;
  updatedAt: number;
  deleted: boolean;
}

export interface PulledPage {
  notes: CloudNote[];
  more: boolean;
}

export interface Reconciliation {
  conflictId: string;
  docId: string;
  canonicalRevision: number;
  canonicalHash: string;
  localHash: string;
  status: string;
  [field: string]: unknown;
}

export interface CloudSync {
  readonly scope: SyncScope;
  pullPage(afterMs: number): Promise<PulledPage>;
  /** Every note stamped after `sinceMs`, oldest first. */
  pull(sinceMs: number): Promise<CloudNote[]>;
  listRevs(): Promise<RevEntry[]>;
  fetchByIds(ids: readonly string[]): Promise<CloudNote[]>;
  push(notes: readonly CloudNote[]): Promise<PushResult[]>;
  pushDetailed(notes: readonly CloudNote[]): Promise<PushResult[]>;
  getDocumentSyncReconciliation(id: string): Promise<Reconciliation | null>;
  resolveDocumentSyncReconciliation(conflictId: string, revision: number): Promise<unknown>;
}

export interface CloudSyncDeps {
  service: SyncService | null;
  scope: SyncScope;
  clock: Clock;
  timeoutMs?: number;
}

const isFolder = (scope: SyncScope): scope is Exclude<SyncScope, string> =>
  typeof scope === "object";

function resultsOf(value: unknown, batch: readonly CloudNote[]): PushResult[] {
  const answers = Array.isArray(value) ? value : [];
  const byId = new Map<string, PushResult>();
  for (const answer of answers) {
    if (answer === null || typeof answer !== "object") continue;
    const a = answer as Record<string, unknown>;
    if (typeof a.id !== "string") continue;
    const result: PushResult = { id: a.id, applied: a.applied === true };
    if (typeof a.reason === "string") result.reason = a.reason;
    if (typeof a.rev === "number") result.rev = a.rev;
    if (typeof a.updatedAt === "number") result.updatedAt = a.updatedAt;
    byId.set(a.id, result);
  }
  // A note the answer left out counts as refused, so that nothing is taken as stored unseen.
  return batch.map((note) => byId.get(note.id) ?? { id: note.id, applied: false, reason: "" });
}

export function createCloudSync(deps: CloudSyncDeps): CloudSync {
  const { scope } = deps;
  if (isFolder(scope)) {
    if (
      typeof scope.writer !== "string" ||
      scope.writer === "" ||
      !Number.isInteger(scope.generation) ||
      scope.generation < 1
    )
      throw new Error(kInvalidWriterText);
  }
  const remote = deps.service
    ? remoteCaller(
        deps.service,
        deps.clock,
        deps.timeoutMs ?? kRemoteTimeoutMs,
        isFolder(scope) ? scope.rootId : null,
      )
    : null;
  const call = <T>(name: string, args: Record<string, unknown>): Promise<T> => {
    if (!remote) return Promise.reject(new CloudUnavailableError());
    return remote.call<T>(name, args);
  };
  const scopeArgs = (): Record<string, unknown> =>
    isFolder(scope)
      ? { p_root_id: scope.rootId }
      : scope === "all"
        ? { p_root_id: null, p_every_root: true }
        : { p_root_id: null };

  const pullCall = async (args: Record<string, unknown>): Promise<PulledPage> => {
    const answer = await call<{ rows?: unknown; more?: unknown }>("pull_documents", {
      ...scopeArgs(),
      p_limit: kPullLimit,
      p_max_bytes: kPullMaxBytes,
      ...args,
    });
    const rows = Array.isArray(answer?.rows) ? answer.rows : [];
    const notes = rows.map(noteFromRow).filter((note): note is CloudNote => note !== null);
    // A page that says more but answered nothing would never move on.
    return { notes, more: answer?.more === true && notes.length > 0 };
  };

  const pushBatch = async (batch: readonly CloudNote[]): Promise<PushResult[]> => {
    const docs = batch.map(pushShape);
    try {
      const answer = isFolder(scope)
        ? await call<unknown>("push_folder_documents", {
            p_root_id: scope.rootId,
            p_writer: scope.writer,
            p_generation: scope.generation,
            docs,
          })
        : await call<unknown>("push_documents", { docs });
      return resultsOf(answer, batch);
    } catch (error) {
      if (!(error instanceof CloudServiceError) || !isDataRuleCode(error.code)) throw error;
      if (batch.length === 1)
        return [{ id: batch[0]!.id, applied: false, reason: `document_rejected:${error.code}` }];
      const half = Math.floor(batch.length / 2);
      return [...(await pushBatch(batch.slice(0, half))), ...(await pushBatch(batch.slice(half)))];
    }
  };

  const pushDetailed = async (notes: readonly CloudNote[]) => {
    const results: PushResult[] = [];
    const batches = cutBatches(notes, (note) => utf8Length(JSON.stringify(pushShape(note))));
    for (const batch of batches) results.push(...(await pushBatch(batch)));
    return results;
  };

  return {
    scope,
    pullPage: (afterMs) => pullCall({ p_after_ms: afterMs }),
    async pull(sinceMs) {
      const notes: CloudNote[] = [];
      let cursor = sinceMs;
      for (;;) {
        const page = await pullCall({ p_after_ms: cursor });
        notes.push(...page.notes);
        for (const note of page.notes) cursor = Math.max(cursor, note.updatedAt);
        if (!page.more) return notes;
      }
    },
    async listRevs() {
      const entries: RevEntry[] = [];
      let after: string | null = null;
      for (;;) {
        const page = await call<unknown>("list_document_revs", {
          ...scopeArgs(),
          p_after_id: after,
          p_limit: kRevsPerRequest,
        });
        const rows = Array.isArray(page) ? page : [];
        for (const row of rows) {
          const r = row as Record<string, unknown>;
          if (typeof r?.id !== "string" || typeof r.rev !== "number") continue;
          entries.push({
            id: r.id,
            rev: r.rev,
            updatedAt: typeof r.updatedAt === "number" ? r.updatedAt : 0,
            deleted: r.deleted === true,
          });
        }
        if (rows.length < kRevsPerRequest) return entries;
        after = entries[entries.length - 1]?.id ?? null;
        if (after === null) return entries;
      }
    },
    async fetchByIds(ids) {
      const notes: CloudNote[] = [];
      const unique = [...new Set(ids)];
      for (let start = 0; start < unique.length; start += kFetchIdsPerRequest) {
        let left = unique.slice(start, start + kFetchIdsPerRequest);
        while (left.length > 0) {
          const page = await pullCall({ p_ids: left });
          notes.push(...page.notes);
          if (!page.more) break;
          const answered = new Set(page.notes.map((note) => note.id));
          left = left.filter((id) => !answered.has(id));
        }
      }
      return notes;
    },
    push: pushDetailed,
    pushDetailed,
    async getDocumentSyncReconciliation(id) {
      const answer = await call<unknown>("get_document_sync_reconciliation", { p_doc_id: id });
      return answer !== null && typeof answer === "object" ? (answer as Reconciliation) : null;
    },
    resolveDocumentSyncReconciliation: (conflictId, revision) =>
      call("resolve_note_sync_conflict", {
        p_conflict_id: conflictId,
        p_expected_current_revision: revision,
        p_resolution: "keep_server",
      }),
  };
}
