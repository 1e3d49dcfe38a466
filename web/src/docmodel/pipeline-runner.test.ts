import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createModuleLoader, kLoadFailedText } from "./loader";
import type { PipelineRequest } from "./pipeline";
import {
  createPipelineRunner,
  kPipelineLimitMs,
  kPipelineTexts,
  type PipelineWorker,
} from "./pipeline-runner";

/** A worker double: records what it is sent; the test answers, hangs or fails it. */
class FakeWorker implements PipelineWorker {
  static made: FakeWorker[] = [];
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: ((event: { message?: string }) => void) | null = null;
  sent: { id: number; request: PipelineRequest }[] = [];
  terminated = false;
  constructor() {
    FakeWorker.made.push(this);
  }
  postMessage(message: unknown) {
    this.sent.push(message as { id: number; request: PipelineRequest });
  }
  terminate() {
    this.terminated = true;
  }
  answer(k: number, reply: { ok: boolean; value?: unknown; error?: string }) {
    this.onmessage?.({ data: { id: this.sent[k]!.id, ...reply } });
  }
}

const html = (text: string): PipelineRequest => ({ op: "toHtml", text });

describe("pipeline runner with a worker", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    FakeWorker.made = [];
  });
  afterEach(() => vi.useRealTimers());

  const runner = () =>
    createPipelineRunner({
      makeWorker: () => new FakeWorker(),
      direct: () => Promise.reject(new Error("not used")),
    });

  test("answers come back by id on one worker", async () => {
    const run = runner();
    const a = run(html("a"));
    const b = run(html("b"));
    const [worker] = FakeWorker.made;
    expect(FakeWorker.made).toHaveLength(1);
    worker!.answer(1, { ok: true, value: "<p>b</p>" });
    worker!.answer(0, { ok: false, error: "Maximum call stack size exceeded" });
    await expect(b).resolves.toBe("<p>b</p>");
    await expect(a).rejects.toBe(kPipelineTexts.failed + "Maximum call stack size exceeded");
  });

  test("a call past the bound fails, the worker is replaced and waiting calls move to the new one", async () => {
    const run = runner();
    const stuck = run(html("huge"));
    const queued = run(html("small"));
    const failed = expect(stuck).rejects.toBe(kPipelineTexts.timedOut);
    await vi.advanceTimersByTimeAsync(kPipelineLimitMs);
    await failed;
    const [old, fresh] = FakeWorker.made;
    expect(old!.terminated).toBe(true);
    expect(fresh!.sent.map((m) => m.request)).toEqual([html("small")]);
    fresh!.answer(0, { ok: true, value: "<p>small</p>" });
    await expect(queued).resolves.toBe("<p>small</p>");
    // The next call uses the new worker.
    void run(html("next"));
    expect(FakeWorker.made).toHaveLength(2);
  });

  test("a worker that cannot start fails its calls; the next call starts a new one", async () => {
    const run = runner();
    const first = run(html("a"));
    FakeWorker.made[0]!.onerror?.({ message: "chunk failed" });
    await expect(first).rejects.toBe(kPipelineTexts.workerFailed + "chunk failed");
    void run(html("b"));
    expect(FakeWorker.made).toHaveLength(2);
  });

  test("a constructor that throws fails the call", async () => {
    const run = createPipelineRunner({
      makeWorker: () => {
        throw new Error("no module workers");
      },
      direct: () => Promise.resolve("unused"),
    });
    await expect(run(html("a"))).rejects.toBe(kPipelineTexts.workerFailed + "no module workers");
  });
});

test("without a worker the pipeline runs in place, failures as text", async () => {
  const run = createPipelineRunner({
    direct: (request) =>
      request.text === "bad"
        ? Promise.reject(new RangeError("deep"))
        : Promise.resolve(`<p>${request.text}</p>`),
  });
  await expect(run(html("x"))).resolves.toBe("<p>x</p>");
  await expect(run(html("bad"))).rejects.toBe(kPipelineTexts.failed + "deep");
});

test("module loader keeps one import, forgets a failed one", async () => {
  let calls = 0;
  const load = createModuleLoader(async () => {
    calls++;
    if (calls === 1) throw new Error("offline");
    return { value: calls };
  });
  expect(load.state()).toBe("idle");
  const failed = load();
  expect(load.state()).toBe("loading");
  await expect(failed).rejects.toBe(kLoadFailedText + "offline");
  expect(load.state()).toBe("idle");
  const [a, b] = await Promise.all([load(), load()]);
  expect(a).toBe(b);
  expect(await load()).toEqual({ value: 2 });
  expect(calls).toBe(2);
  expect(load.state()).toBe("loaded");
});
