import { createHash } from "node:crypto";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { kCloudTimedOutText, kSignInRequiredText } from "./errors";
import { fakeCloudService, type FakeCloudService } from "./testing/fake-cloud-service";
import { device, note } from "./testing/store-fixture";
import { kBlockedDetailTail, kUnknownRejection } from "./status-texts";

const T0 = Date.UTC(2025, 0, 2, 3, 4, 5);
const sha = (text: string) => createHash("sha256").update(text, "utf8").digest("hex");
const pushedIds = (service: FakeCloudService) =>
  service.calls
    .filter((c) => c.name === "push_documents")
    .map((c) => (c.args.docs as { id: string }[]).map((d) => d.id));

beforeEach(() => void vi.useFakeTimers({ now: T0 }));
afterEach(() => void vi.useRealTimers());

describe("the account store's cycle", () => {
  it("makes one push of two puts within 800 ms, and one more cycle for a put during it", async () => {
    const service = fakeCloudService();
    const { store } = await device(service);
    store.put(note("a", "A", T0));
    await vi.advanceTimersByTimeAsync(500);
    store.put(note("b", "B", T0 + 500));
    await vi.advanceTimersByTimeAsync(799);
    expect(service.count("push_documents")).toBe(0);
    service.hold("push_documents");
    await vi.advanceTimersByTimeAsync(1);
    expect(pushedIds(service)).toEqual([["a", "b"]]);
    store.put(note("c", "C", T0 + 1400));
    await vi.advanceTimersByTimeAsync(800);
    expect(service.count("push_documents")).toBe(1);
    service.release();
    await vi.advanceTimersByTimeAsync(1000);
    expect(pushedIds(service)).toEqual([["a", "b"], ["c"]]);
    expect(store.dirtyCount()).toBe(0);
    expect(store.status()).toEqual({ status: "synced", detail: "" });
    store.dispose();
  });

  it.each([0, 1, 2, 3, 4])(
    "splits a batch refused for a data rule until the note at %i stands alone",
    async (bad) => {
      const service = fakeCloudService();
      const { store, acknowledged } = await device(service);
      const ids = ["n0", "n1", "n2", "n3", "n4"];
      ids.forEach((id, i) =>
        store.put(note(id, i === bad ? `x${service.breakingText}` : `text ${i}`, T0)),
      );
      await store.flushNow();
      expect(service.count("push_documents")).toBeLessThanOrEqual(7);
      expect(store.rejectedWrites()).toEqual([{ id: ids[bad], reason: "document_rejected:23514" }]);
      expect([...service.rows.keys()].sort()).toEqual(ids.filter((_, i) => i !== bad));
      expect(acknowledged.flat().sort()).toEqual(ids.filter((_, i) => i !== bad));
      expect(store.status()).toEqual({ status: "blocked", detail: `1 note ${kBlockedDetailTail}` });
      store.dispose();
    },
  );

  it.each([
    ["quota_exceeded:notes", "quota_exceeded:notes"],
    ["a".repeat(80), "a".repeat(80)],
    ["a".repeat(81), kUnknownRejection],
    ["has space", kUnknownRejection],
    ["9starts_with_a_digit", kUnknownRejection],
    ["<b>html</b>", kUnknownRejection],
  ])("keeps the refusal %j as %j", async (reason, kept) => {
    const service = fakeCloudService();
    service.refuse.set("n", reason);
    const { store } = await device(service);
    store.put(note("n", "x", T0));
    await store.flushNow();
    expect(store.rejectedWrites()).toEqual([{ id: "n", reason: kept }]);
    store.dispose();
  });

  it("drops a refusal when the note changed while it was pushed, and keeps it dirty", async () => {
    const service = fakeCloudService();
    service.refuse.set("n", "too_large");
    const { store } = await device(service);
    store.put(note("n", "first", T0));
    service.hold("push_documents");
    const done = store.flushNow();
    await vi.advanceTimersByTimeAsync(0);
    store.put(note("n", "second", T0 + 1, 2));
    service.release();
    await done;
    expect(store.rejectedCount()).toBe(0);
    expect(store.dirtyCount()).toBe(1);
    expect(store.get("n")?.markdown).toBe("second");
    store.dispose();
  });

  it("is offline when a call runs past 10 s, and syncs on the next cycle", async () => {
    const service = fakeCloudService();
    const { store, statuses } = await device(service);
    service.hold("pull_documents");
    const done = store.syncNow();
    await vi.advanceTimersByTimeAsync(9_999);
    expect(store.status().status).toBe("syncing");
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(store.status()).toEqual({ status: "offline", detail: kCloudTimedOutText });
    service.release();
    await vi.advanceTimersByTimeAsync(15_000);
    expect(store.status().status).toBe("synced");
    expect(statuses.map(([s]) => s)).toEqual(["syncing", "offline", "syncing", "synced"]);
    store.dispose();
  });

  it("halts on a refused session until syncNow, while an interval passes", async () => {
    const service = fakeCloudService();
    const { store } = await device(service);
    service.failNext({ status: 401, code: "bad_jwt", message: "JWT expired" });
    await expect(store.syncNow()).rejects.toThrow(kSignInRequiredText);
    expect(store.status()).toEqual({ status: "error", detail: kSignInRequiredText });
    const calls = service.calls.length;
    await vi.advanceTimersByTimeAsync(45_000);
    expect(service.calls.length).toBe(calls);
    await store.syncNow();
    expect(store.status().status).toBe("synced");
    store.dispose();
  });
});

describe("merging received notes", () => {
  it("keeps a dirty edit beaten by a received version as a conflicted copy", async () => {
    const service = fakeCloudService();
    const { store } = await device(service);
    store.put(note("n", "mine", T0 - 5_000, 2));
    // Another device's version, stamped later by the service.
    await service.rpc("push_documents", {
      docs: [{ ...note("n", "theirs", T0, 2), deleted: false }],
    });
    await store.flushNow();
    expect(store.get("n")?.markdown).toBe("theirs");
    const id = "recovery-" + sha(`n\n2\n${sha("mine")}`);
    const copy = store.get(id);
    expect(copy).toMatchObject({
      title: "n (conflicted copy 2025-01-02 03-04)",
      markdown: "mine",
      rev: 1,
      recovery: { sourceDocId: "n", sourceRev: 2, sourceHash: sha("mine") },
    });
    expect(copy?.recovery?.localOnly).toBeUndefined();
    // The copy travels like any note.
    await store.flushNow();
    expect(service.rows.get(id)?.recovery_source_doc_id).toBe("n");
    expect(store.dirtyCount()).toBe(0);
    store.dispose();
  });

  it("keeps the copy on this device when the winner is a deletion", async () => {
    const service = fakeCloudService();
    const { store } = await device(service);
    store.put({ ...note("n", "mine", T0 - 5_000, 2), title: "" });
    await service.rpc("push_documents", {
      docs: [{ ...note("n", "", T0, 3), deleted: true }],
    });
    await store.flushNow();
    expect(store.get("n")).toBeUndefined();
    expect(store.cachedHiddenNoteIds()).toContain("n");
    const copy = store.cachedList().find((n) => n.id.startsWith("recovery-"));
    expect(copy).toMatchObject({ title: "Untitled (conflicted copy 2025-01-02 03-04)" });
    expect(copy?.recovery?.localOnly).toBe(true);
    expect(store.dirtyCount()).toBe(0);
    await store.flushNow();
    expect(service.rows.has(copy!.id)).toBe(false);
    store.dispose();
  });

  it("moves the cursor only by pulled rows and takes the push answer's stamp", async () => {
    const service = fakeCloudService();
    const { store, storage } = await device(service);
    // The device's clock is an hour ahead of what the service stamps later pushes with.
    store.put(note("n", "x", T0 + 3_600_000));
    await store.flushNow();
    const stamped = service.rows.get("n")!.updated_at_ms;
    expect(store.get("n")?.updatedAt).toBe(stamped);
    expect(storage.getItem("orvane4:cloud:u1:account:cursor")).toBe("0");
    await store.syncNow();
    expect(storage.getItem("orvane4:cloud:u1:account:cursor")).toBe(String(stamped));
    expect(store.cachedList().map((n) => n.id)).toEqual(["n"]);
    store.dispose();
  });

  it("fetches in the rev sweep what no pull brought: missing ids and higher revs", async () => {
    const service = fakeCloudService();
    await service.rpc("push_documents", { docs: [{ ...note("old", "o", 10), deleted: false }] });
    const { store, storage } = await device(service, {
      storage: (await import("../roots/testing/memory-storage")).memoryStorage({
        "orvane4:cloud:u1:account:cursor": String(T0 * 10),
      }),
    });
    await store.syncNow();
    expect(store.get("old")?.markdown).toBe("o");
    expect(storage.getItem("orvane4:cloud:u1:account:cursor")).toBe(String(T0 * 10));
    store.dispose();
  });
});
