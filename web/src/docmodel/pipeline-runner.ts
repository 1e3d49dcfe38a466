// Running the Markdown pipeline off the page's thread. A page gets a module Worker, so a note
// that takes the libraries seconds (or forever) never freezes the window; each call is bounded,
// and a worker that overruns is terminated and replaced. Without Worker (Node) the pipeline
// runs in place. Either way a failure rejects with one of the texts below.

import type { PipelineRequest } from "./pipeline";

export const kPipelineLimitMs = 30_000;

export const kPipelineTexts = {
  failed: "The Markdown pipeline failed: ",
  timedOut: "The Markdown pipeline did not finish within 30 seconds",
  workerFailed: "The Markdown pipeline's worker failed: ",
} as const;

/** The part of a Worker the runner uses. */
export type PipelineWorker = {
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: ((event: { message?: string }) => void) | null;
  postMessage(message: unknown): void;
  terminate(): void;
};

export type PipelineRunnerDeps = {
  /** Absent where no Worker exists; then `direct` runs the pipeline in place. */
  makeWorker?: () => PipelineWorker;
  direct: (request: PipelineRequest) => Promise<unknown>;
  limitMs?: number;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (timer: unknown) => void;
};

type Pending = {
  request: PipelineRequest;
  resolve: (value: unknown) => void;
  reject: (reason: string) => void;
  timer: unknown;
};

type Reply = { id: number; ok: boolean; value?: unknown; error?: string };

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function createPipelineRunner(
  deps: PipelineRunnerDeps,
): (request: PipelineRequest) => Promise<unknown> {
  const limitMs = deps.limitMs ?? kPipelineLimitMs;
  const setTimer = deps.setTimer ?? ((run, ms) => setTimeout(run, ms));
  const clearTimer =
    deps.clearTimer ?? ((timer) => clearTimeout(timer as ReturnType<typeof setTimeout>));
  const makeWorker = deps.makeWorker;
  if (!makeWorker) {
    return async (request) => {
      try {
        return await deps.direct(request);
      } catch (error) {
        throw kPipelineTexts.failed + describe(error);
      }
    };
  }

  let worker: PipelineWorker | null = null;
  let nextId = 1;
  const pending = new Map<number, Pending>();

  const settle = (id: number): Pending | undefined => {
    const entry = pending.get(id);
    if (!entry) return undefined;
    pending.delete(id);
    clearTimer(entry.timer);
    return entry;
  };

  const retire = () => {
    worker?.terminate();
    worker = null;
  };

  const send = (id: number, entry: Pending) => {
    entry.timer = setTimer(() => {
      const late = settle(id);
      if (!late) return;
      late.reject(kPipelineTexts.timedOut);
      // The worker is stuck on this request; the others queued behind it start over on a new one.
      const others = [...pending.entries()];
      for (const [otherId] of others) settle(otherId);
      retire();
      for (const [otherId, other] of others) trySend(otherId, other);
    }, limitMs);
    pending.set(id, entry);
    ensureWorker().postMessage({ id, request: entry.request });
  };

  const trySend = (id: number, entry: Pending) => {
    try {
      send(id, entry);
    } catch (error) {
      settle(id);
      retire();
      entry.reject(kPipelineTexts.workerFailed + describe(error));
    }
  };

  const ensureWorker = (): PipelineWorker => {
    if (worker) return worker;
    const made = makeWorker();
    made.onmessage = (event) => {
      const reply = event.data as Reply;
      const entry = settle(reply.id);
      if (!entry) return;
      if (reply.ok) entry.resolve(reply.value);
      else entry.reject(kPipelineTexts.failed + String(reply.error ?? ""));
    };
    made.onerror = (event) => {
      // The worker's script could not run (a failed chunk load, say): fail what waits on it and
      // start a fresh worker next time.
      if (worker === made) retire();
      for (const id of [...pending.keys()])
        settle(id)?.reject(kPipelineTexts.workerFailed + String(event?.message ?? ""));
    };
    worker = made;
    return made;
  };

  return (request) =>
    new Promise((resolve, reject) => {
      trySend(nextId++, { request, resolve, reject, timer: undefined });
    });
}
