import "fake-indexeddb/auto";
import { describe, expect, it } from "vitest";
import { systemClock } from "../native";
import { memoryStorage } from "../roots/testing/memory-storage";
import { openCloudRecords } from "./cloud-records";
import { createCloudStore } from "./cloud-store";
import { createCloudSync, kInvalidWriterText } from "./cloud-sync";
import { FolderRootRevokedError, kFolderRevokedText } from "./errors";
import { fakeCloudService } from "./testing/fake-cloud-service";
import { note } from "./testing/store-fixture";

const doc = (id: string, markdown: string, updatedAt: number) => ({
  ...note(id, markdown, updatedAt),
  deleted: false,
});

describe("the remote side", () => {
  it("pulls on until the service says nothing is left, short pages or not", async () => {
    const service = fakeCloudService();
    const big = "x".repeat(3_000_000);
    await service.rpc("push_documents", {
      docs: [doc("a", big, 1), doc("b", big, 2), doc("c", big, 3), doc("d", "small", 4)],
    });
    const sync = createCloudSync({ service, scope: "account", clock: systemClock });
    const notes = await sync.pull(0);
    expect(notes.map((n) => n.id)).toEqual(["a", "b", "c", "d"]);
    const pulls = service.calls.filter((c) => c.name === "pull_documents");
    // Two 3 MB notes fill a page under its 8 MiB bound; the next page goes on after the
    // highest stamp the first one answered.
    expect(pulls.map((c) => c.args.p_after_ms)).toEqual([0, notes[1]!.updatedAt]);
    // By id: what a cut page left out is asked for again.
    service.calls.length = 0;
    const fetched = await sync.fetchByIds(["c", "a", "b", "zz"]);
    expect(fetched.map((n) => n.id).sort()).toEqual(["a", "b", "c"]);
    expect(service.count("pull_documents")).toBe(2);
  });

  it("lists every (id, rev) a thousand at a time", async () => {
    const service = fakeCloudService();
    const docs = Array.from({ length: 2_345 }, (_, i) =>
      doc(`n${String(i).padStart(4, "0")}`, "", i),
    );
    await service.rpc("push_documents", { docs });
    const sync = createCloudSync({ service, scope: "account", clock: systemClock });
    const revs = await sync.listRevs();
    expect(revs.length).toBe(2_345);
    expect(service.count("list_document_revs")).toBe(3);
  });

  it("sends a folder's writer with its generation and reads a revoked writer as such", async () => {
    const service = fakeCloudService();
    const scope = { rootId: "r1", writer: "secret-writer", generation: 4 };
    const sync = createCloudSync({ service, scope, clock: systemClock });
    await sync.push([note("fr:r1/a.md", "a", 1)]);
    expect(service.calls[0]!.args).toMatchObject({
      p_root_id: "r1",
      p_writer: "secret-writer",
      p_generation: 4,
    });
    service.failNext({ status: 403, code: "42501", message: "root_writer_revoked" });
    const refused = await sync.push([note("fr:r1/a.md", "b", 2, 2)]).catch((e: unknown) => e);
    expect(refused).toBeInstanceOf(FolderRootRevokedError);
    expect((refused as FolderRootRevokedError).rootId).toBe("r1");
    expect((refused as Error).message).toBe(kFolderRevokedText);
    expect(String((refused as Error).stack)).not.toContain("secret-writer");
  });

  it.each([
    ["an empty writer", { rootId: "r1", writer: "", generation: 1 }],
    ["generation 0", { rootId: "r1", writer: "w", generation: 0 }],
    ["a fractional generation", { rootId: "r1", writer: "w", generation: 1.5 }],
  ])("refuses %s without naming it", (_, scope) => {
    expect(() =>
      createCloudSync({ service: fakeCloudService(), scope, clock: systemClock }),
    ).toThrow(kInvalidWriterText);
  });
});

describe("the store's records", () => {
  it("keep notes in IndexedDB across opens, and a former user's go when nothing was unsynced", async () => {
    const service = fakeCloudService();
    const storage = memoryStorage();
    const open = (uid: string) =>
      createCloudStore({
        uid,
        scope: "account",
        sync: createCloudSync({ service, scope: "account", clock: systemClock }),
        openRecords: openCloudRecords,
        storage,
        clock: systemClock,
        now: () => 1000,
      });
    const first = await open("alice");
    first.put(note("kept", "text", 1000));
    await first.flushNow();
    await first.persisted();
    first.dispose();
    const again = await open("alice");
    expect(again.get("kept")?.markdown).toBe("text");
    expect(storage.getItem("orvane4:cloud:alice:account:changes")).not.toBeNull();
    again.dispose();
    const other = await open("bob");
    expect(other.get("kept")).toBeUndefined();
    expect(storage.getItem("orvane4:cloud:active-uid")).toBe("bob");
    expect(storage.getItem("orvane4:cloud:alice:account:cursor")).toBeNull();
    other.dispose();
    const back = await open("alice");
    expect(back.cachedList()).toEqual([]);
    back.dispose();
  });
});
