import { describe, expect, it } from "vitest";
import {
  kSignInToSyncText,
  readStoredRootWriter,
  writeStoredRootWriter,
  type FolderRoot,
  type RootService,
} from "../roots";
import { memoryStorage } from "../roots/testing/memory-storage";
import {
  createFolderSyncControl,
  kAccountChangedText,
  kForeignFolderText,
  kSyncUnavailableText,
  type FolderMirrors,
} from "./folder-sync-control";

const kRoot = "0f8fad5b-d9cb-469f-a165-70867728950e";
const root = (changes: Partial<FolderRoot> = {}): FolderRoot => ({
  id: kRoot,
  path: "/home/u/Notes",
  name: "Notes",
  sync: false,
  state: "local",
  ...changes,
});

type Answer = { data: unknown; error: { message: string; code?: string } | null };

function world(uid: string | null = "alice") {
  const storage = memoryStorage();
  const calls: [string, Record<string, unknown>][] = [];
  const answers = new Map<string, Answer | (() => Promise<Answer>)>([
    [
      "connect_folder_root",
      { data: { connected: true, writer: "w-1", generation: 1 }, error: null },
    ],
    [
      "activate_folder_root",
      {
        data: { active: true, generation: 2, serverNowMs: 500, documents: [{ id: "d" }] },
        error: null,
      },
    ],
    ["deactivate_folder_root", { data: { generation: 3 }, error: null }],
  ]);
  const service: RootService = {
    async rpc(procedure, params) {
      calls.push([procedure, params]);
      const answer = answers.get(procedure)!;
      return typeof answer === "function" ? answer() : answer;
    },
  };
  const patches: Partial<FolderRoot>[] = [];
  const mirrorLog: string[] = [];
  const mirrors: FolderMirrors = {
    start: (user, r, credential, activation) =>
      void mirrorLog.push(
        `start ${user} ${r.id} ${credential.generation} ${activation ? activation.serverNowMs : "-"}`,
      ),
    stop: (rootId) => void mirrorLog.push(`stop ${rootId}`),
    stopAll: () => void mirrorLog.push("stop all"),
    forget: (user, rootId, restoreOnly) =>
      void mirrorLog.push(`forget ${user} ${rootId} ${restoreOnly ? "restore" : "all"}`),
  };
  const user = { id: uid };
  const control = createFolderSyncControl({
    userId: () => user.id,
    service: () => service,
    storage,
    patchRoot: async (_, changes) => void patches.push(changes),
    countNotes: async () => 7,
    mirrors,
  });
  return { storage, calls, answers, patches, mirrorLog, control, user };
}

describe("turning a folder's sync on", () => {
  it("connects, restores and starts the mirror with the activation's generation", async () => {
    const w = world();
    await w.control.setSync(root(), true, false);
    expect(w.calls.map(([name]) => name)).toEqual(["connect_folder_root", "activate_folder_root"]);
    expect(w.calls[1]![1]).toMatchObject({ p_root_id: kRoot, p_writer: "w-1", p_note_count: 7 });
    expect(w.patches).toEqual([{ sync: true, state: "restoring" }]);
    expect(readStoredRootWriter(w.storage, "alice", kRoot)).toEqual({
      writer: "w-1",
      generation: 2,
    });
    expect(w.mirrorLog).toEqual([`stop ${kRoot}`, `start alice ${kRoot} 2 500`]);
  });

  it("hands a folder held by another device on with its code, and asks again with takeover", async () => {
    const w = world();
    w.answers.set("connect_folder_root", {
      data: { connected: false, reason: "root_connected_elsewhere" },
      error: null,
    });
    await expect(w.control.setSync(root(), true, false)).rejects.toMatchObject({
      code: "root_connected_elsewhere",
    });
    expect(w.patches).toEqual([]);
    w.answers.set("connect_folder_root", {
      data: { connected: true, writer: "w-2", generation: 4 },
      error: null,
    });
    await w.control.setSync(root(), true, true);
    expect(
      w.calls.filter(([n]) => n === "connect_folder_root").map(([, p]) => p.p_takeover),
    ).toEqual([false, true]);
  });

  it.each([
    ["a revoked writer", "root_writer_revoked", { state: "revoked" }, null],
    ["another failure", "boom", { state: "error" }, { writer: "w-1", generation: 1 }],
  ])("marks the root after %s and says sync is unavailable", async (_, message, patch, kept) => {
    const w = world();
    w.answers.set("activate_folder_root", { data: null, error: { message } });
    await expect(w.control.setSync(root(), true, false)).rejects.toThrow(kSyncUnavailableText);
    expect(w.patches.at(-1)).toEqual(patch);
    expect(readStoredRootWriter(w.storage, "alice", kRoot)).toEqual(kept);
  });

  it("refuses without a signed-in user, as a sign-in", async () => {
    const w = world(null);
    await expect(w.control.setSync(root(), true, false)).rejects.toThrow(kSignInToSyncText);
    expect(w.calls).toEqual([]);
  });

  it("stops a change whose user changed meanwhile, before the credential is stored", async () => {
    const w = world();
    let answer: (value: Answer) => void = () => {};
    w.answers.set("activate_folder_root", () => new Promise<Answer>((go) => (answer = go)));
    const turning = w.control.setSync(root(), true, false);
    await new Promise((go) => setTimeout(go, 0));
    w.user.id = "bob";
    w.control.userChanged([]);
    answer({ data: { active: true, generation: 9, serverNowMs: 1, documents: [] }, error: null });
    await expect(turning).rejects.toThrow(kAccountChangedText);
    expect(readStoredRootWriter(w.storage, "alice", kRoot)?.generation).toBe(1);
    expect(readStoredRootWriter(w.storage, "bob", kRoot)).toBeNull();
    expect(w.mirrorLog.some((line) => line.startsWith("start"))).toBe(false);
  });
});

describe("turning a folder's sync off", () => {
  it("deactivates the root, keeps the new generation and drops the pending restoration", async () => {
    const w = world();
    writeStoredRootWriter(w.storage, "alice", kRoot, { writer: "w-1", generation: 2 });
    await w.control.setSync(root({ sync: true, state: "synced" }), false, false);
    expect(w.calls.map(([name, p]) => [name, p.p_writer])).toEqual([
      ["deactivate_folder_root", "w-1"],
    ]);
    expect(readStoredRootWriter(w.storage, "alice", kRoot)).toEqual({
      writer: "w-1",
      generation: 3,
    });
    expect(w.mirrorLog).toEqual([`stop ${kRoot}`, `forget alice ${kRoot} restore`]);
    expect(w.patches).toEqual([{ sync: false, state: "local" }]);
  });

  it("refuses a synced root whose credential is not this account's", async () => {
    const w = world();
    writeStoredRootWriter(w.storage, "bob", kRoot, { writer: "w-b", generation: 1 });
    await expect(
      w.control.setSync(root({ sync: true, state: "synced" }), false, false),
    ).rejects.toThrow(kForeignFolderText);
    expect(w.calls).toEqual([]);
    expect(w.patches).toEqual([]);
  });

  it("only forgets the credential and mirror state of a revoked root", async () => {
    const w = world();
    writeStoredRootWriter(w.storage, "alice", kRoot, { writer: "w-1", generation: 2 });
    await w.control.setSync(root({ sync: true, state: "revoked" }), false, false);
    expect(w.calls).toEqual([]);
    expect(readStoredRootWriter(w.storage, "alice", kRoot)).toBeNull();
    expect(w.mirrorLog).toEqual([`stop ${kRoot}`, `forget alice ${kRoot} all`]);
    expect(w.patches).toEqual([{ sync: false, state: "local" }]);
  });
});

describe("a user change", () => {
  it("stops every mirror and starts the synced roots the new user holds a credential for", () => {
    const w = world("bob");
    const other = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    writeStoredRootWriter(w.storage, "bob", kRoot, { writer: "w-b", generation: 5 });
    writeStoredRootWriter(w.storage, "alice", other, { writer: "w-a", generation: 1 });
    w.control.userChanged([
      root({ sync: true, state: "synced" }),
      root({ id: other, sync: true, state: "synced" }),
    ]);
    expect(w.mirrorLog).toEqual(["stop all", `start bob ${kRoot} 5 -`]);
  });
});
