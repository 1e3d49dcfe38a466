// Whether the account has automation to show: an active policy that suggests or applies changes,
// and how many organisation groups wait for the user. The answer is kept per user for a minute;
// a trigger (a preference write, another window's storage change, focus, the visible window's
// minute) re-reads it after a short gathering wait, so a burst of triggers is one request, and a
// trigger while a request runs is answered by that request. Never two requests at once.

import type { Clock } from "../native";
import { isUnconfigured, type ServiceClient, type ServiceResult } from "../service";

export interface AutomationStatus {
  hasEnabledPolicy: boolean;
  pendingReviewCount: number;
}

export const kNoAutomation: AutomationStatus = { hasEnabledPolicy: false, pendingReviewCount: 0 };
export const kAutomationCacheMs = 60_000;
/** Triggers closer together than this are one re-read. */
export const kAutomationGatherMs = 200;

export const kAutomationPolicyTable = "automation_policies";
export const kOrganizationGroupsTable = "organization_groups";
export const kPolicyModes = ["suggest", "automatic"] as const;
export const kPendingRunStates = [
  "awaiting_review",
  "planned",
  "partially_applied",
  "waiting_for_edit",
] as const;

/** One read of the status; the service's missing tables count as no automation at all. */
export type AutomationStatusRead = (userId: string) => Promise<ServiceResult<AutomationStatus>>;

export function readAutomationStatus(client: ServiceClient): AutomationStatusRead {
  return async () => {
    const policy = await client.table(kAutomationPolicyTable).select({
      columns: ["id"],
      filters: [
        { column: "active", op: "eq", value: true },
        { column: "mode", op: "in", value: [...kPolicyModes] },
      ],
      limit: 1,
    });
    const groups = await client.table(kOrganizationGroupsTable).select({
      columns: ["id"],
      filters: [
        { column: "status", op: "eq", value: "planned" },
        { column: "run_status", op: "in", value: [...kPendingRunStates] },
        { column: "parent_batch_id", op: "is", value: null },
      ],
    });
    if (!policy.ok && !isUnconfigured(policy.error)) return policy;
    if (!groups.ok && !isUnconfigured(groups.error)) return groups;
    return {
      ok: true,
      value: {
        hasEnabledPolicy: policy.ok && policy.value.rows.length > 0,
        pendingReviewCount: groups.ok ? groups.value.rows.length : 0,
      },
    };
  };
}

export interface AutomationStatusCache {
  /** The kept answer for the user, while it is younger than a minute. */
  current(userId: string): AutomationStatus | null;
  /** The kept answer, or a read (joining one already running). */
  get(userId: string): Promise<AutomationStatus>;
  /** Something happened that may have changed the status: re-read soon. */
  trigger(userId: string): void;
  subscribe(listener: () => void): () => void;
  /** Requests sent so far (for the benchmark's count). */
  requests(): number;
  dispose(): void;
}

export function createAutomationStatusCache(deps: {
  read: AutomationStatusRead;
  now: () => number;
  clock: Clock;
}): AutomationStatusCache {
  const kept = new Map<string, { status: AutomationStatus; at: number }>();
  const listeners = new Set<() => void>();
  let flight: { userId: string; done: Promise<AutomationStatus> } | null = null;
  let gathering: { userId: string; cancel: () => void } | null = null;
  let sent = 0;
  let disposed = false;

  const fresh = (userId: string) => {
    const entry = kept.get(userId);
    return entry && deps.now() - entry.at < kAutomationCacheMs ? entry.status : null;
  };

  const start = (userId: string): Promise<AutomationStatus> => {
    sent += 1;
    const done = deps.read(userId).then(
      (answer) => {
        // A failed read keeps what was known; nothing is shown for it.
        const status = answer.ok ? answer.value : (kept.get(userId)?.status ?? kNoAutomation);
        if (answer.ok) kept.set(userId, { status, at: deps.now() });
        return status;
      },
      () => kept.get(userId)?.status ?? kNoAutomation,
    );
    flight = { userId, done };
    void done.finally(() => {
      flight = null;
      if (!disposed) for (const listener of listeners) listener();
    });
    return done;
  };

  const read = async (userId: string): Promise<AutomationStatus> => {
    while (flight) {
      if (flight.userId === userId) return flight.done;
      await flight.done;
    }
    return start(userId);
  };

  return {
    current: fresh,
    async get(userId) {
      return fresh(userId) ?? read(userId);
    },
    trigger(userId) {
      if (disposed || gathering?.userId === userId) return;
      if (flight?.userId === userId) return;
      gathering?.cancel();
      const cancel = deps.clock.after(kAutomationGatherMs, () => {
        gathering = null;
        if (!disposed) void read(userId);
      });
      gathering = { userId, cancel };
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    requests: () => sent,
    dispose() {
      disposed = true;
      gathering?.cancel();
      gathering = null;
      listeners.clear();
    },
  };
}
