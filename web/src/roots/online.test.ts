import { describe, expect, it, vi } from "vitest";
import {
  adoptRootDocs,
  activateRootOnline,
  connectRootOnline,
  deactivateRootOnline,
  kAdoptSliceSize,
  RootServiceError,
  type RootService,
  type ServiceAnswer,
} from "./online";
import type { FolderRoot } from "./registry";
import { memoryStorage } from "./testing/memory-storage";
import { idOf } from "./testing/pages";
import { readRootWriter } from "./writer";

const root: FolderRoot = {
  id: idOf(1),
  path: "/home/ada/notes",
  name: "notes",
  sync: false,
  state: "local",
};
const USER = "user-1";
const SECRET = "writer-secret-7f3a";

/** A service that answers from a list, one answer per call, and records the calls. */
function fakeService(
  answers: ServiceAnswer[],
): RootService & { calls: { procedure: string; params: Record<string, unknown> }[] } {
  const calls: { procedure: string; params: Record<string, unknown> }[] = [];
  return {
    calls,
    async rpc(procedure, params) {
      calls.push({ procedure, params });
      return answers.shift() ?? { data: null, error: { message: "no answer scripted" } };
    },
  };
}

const failureOf = (promise: Promise<unknown>) =>
  promise.then(
    () => null,
    (error: RootServiceError) => ({ message: error.message, code: error.code }),
  );

describe("connectRootOnline", () => {
  it("answers a stored credential without a call unless asked to take over", async () => {
    const storage = memoryStorage({
      [`orvane4:root-writer:${USER}:${root.id}`]: JSON.stringify({ writer: SECRET, generation: 3 }),
    });
    const service = fakeService([
      { data: { connected: true, writer: "w2", generation: 4 }, error: null },
    ]);
    await expect(connectRootOnline(service, root, USER, storage)).resolves.toEqual({
      root,
      credential: { writer: SECRET, generation: 3 },
    });
    expect(service.calls).toEqual([]);
    await expect(connectRootOnline(service, root, USER, storage, true)).resolves.toEqual({
      root,
      credential: { writer: "w2", generation: 4 },
    });
    expect(service.calls).toEqual([
      {
        procedure: "connect_folder_root",
        params: { p_root_id: root.id, p_name: "notes", p_takeover: true },
      },
    ]);
    expect(readRootWriter(storage, USER, root.id)).toEqual({ writer: "w2", generation: 4 });
  });

  it.each([
    {
      name: "connected elsewhere",
      answer: { data: { connected: false, reason: "root_connected_elsewhere" }, error: null },
      failure: { message: "root_connected_elsewhere", code: "root_connected_elsewhere" },
    },
    {
      name: "a refusal with a reason",
      answer: { data: { connected: false, reason: "plan_limit" }, error: null },
      failure: { message: "plan_limit", code: undefined },
    },
    {
      name: "no writer",
      answer: { data: { connected: true, generation: 1 }, error: null },
      failure: { message: "Folder connection failed", code: undefined },
    },
    {
      name: "an empty writer",
      answer: { data: { connected: true, writer: "", generation: 1 }, error: null },
      failure: { message: "Folder connection failed", code: undefined },
    },
    {
      name: "generation 0, which no connection issues",
      answer: { data: { connected: true, writer: SECRET, generation: 0 }, error: null },
      failure: { message: "Folder connection failed", code: undefined },
    },
    {
      name: "a generation that is no integer",
      answer: { data: { connected: true, writer: SECRET, generation: 1.5 }, error: null },
      failure: { message: "Folder connection failed", code: undefined },
    },
    {
      name: "no data",
      answer: { data: null, error: null },
      failure: { message: "Folder connection failed", code: undefined },
    },
    {
      name: "a service error",
      answer: { data: null, error: { message: "permission denied", code: "42501" } },
      failure: { message: "permission denied", code: "42501" },
    },
  ])("raises $name and stores nothing", async ({ answer, failure }) => {
    const storage = memoryStorage();
    const service = fakeService([answer]);
    await expect(failureOf(connectRootOnline(service, root, USER, storage))).resolves.toEqual(
      failure,
    );
    expect(storage.data.size).toBe(0);
  });

  it("stores the credential it was given, and never logs it", async () => {
    const storage = memoryStorage();
    const logged = vi.spyOn(console, "log").mockImplementation(() => {});
    const warned = vi.spyOn(console, "warn").mockImplementation(() => {});
    const service = fakeService([
      { data: { connected: true, writer: SECRET, generation: 1 }, error: null },
    ]);
    await connectRootOnline(service, root, USER, storage);
    expect(JSON.parse(storage.getItem(`orvane4:root-writer:${USER}:${root.id}`)!)).toEqual({
      writer: SECRET,
      generation: 1,
    });
    expect([...logged.mock.calls, ...warned.mock.calls].flat().join(" ")).not.toContain(SECRET);
    logged.mockRestore();
    warned.mockRestore();
  });
});

describe("activateRootOnline and deactivateRootOnline", () => {
  it("send the root, the writer (with its generation on activation) and the count, and hand the answer on", async () => {
    const service = fakeService([
      { data: { active: true, generation: 2 }, error: null },
      { data: { generation: 3 }, error: null },
      { data: null, error: { message: "stale writer" } },
    ]);
    const credential = { writer: SECRET, generation: 2 };
    await expect(activateRootOnline(service, root, credential, 12)).resolves.toEqual({
      active: true,
      generation: 2,
    });
    await expect(deactivateRootOnline(service, root, credential)).resolves.toEqual({
      generation: 3,
    });
    await expect(deactivateRootOnline(service, root, credential)).rejects.toThrow("stale writer");
    expect(service.calls.map((call) => [call.procedure, call.params])).toEqual([
      [
        "activate_folder_root",
        { p_root_id: root.id, p_writer: SECRET, p_generation: 2, p_note_count: 12 },
      ],
      ["deactivate_folder_root", { p_root_id: root.id, p_writer: SECRET }],
      ["deactivate_folder_root", { p_root_id: root.id, p_writer: SECRET }],
    ]);
  });
});

describe("adoptRootDocs", () => {
  const paths = Array.from({ length: 45_000 }, (_, n) => `n${n}.md`);
  const credential = { writer: SECRET, generation: 1 };

  it("sends 45,000 paths as slices of 20,000, 20,000 and 5,000, in order", async () => {
    const ok = { data: null, error: null };
    const service = fakeService([ok, ok, ok]);
    await adoptRootDocs(service, root, credential, paths);
    expect(service.calls.map((call) => (call.params.p_paths as string[]).length)).toEqual([
      kAdoptSliceSize,
      kAdoptSliceSize,
      5_000,
    ]);
    expect(service.calls.flatMap((call) => call.params.p_paths as string[])).toEqual(paths);
    expect(
      service.calls.every(
        (call) =>
          call.procedure === "adopt_folder_docs" &&
          call.params.p_root_id === root.id &&
          call.params.p_writer === SECRET &&
          call.params.p_generation === 1,
      ),
    ).toBe(true);
  });

  it("stops at the first failure", async () => {
    const service = fakeService([
      { data: null, error: null },
      { data: null, error: { message: "too many" } },
      { data: null, error: null },
    ]);
    await expect(adoptRootDocs(service, root, credential, paths)).rejects.toThrow("too many");
    expect(service.calls).toHaveLength(2);
  });

  it("sends nothing for no paths", async () => {
    const service = fakeService([]);
    await adoptRootDocs(service, root, credential, []);
    expect(service.calls).toEqual([]);
  });
});
