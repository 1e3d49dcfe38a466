import { describe, expect, it } from "vitest";
import type { NoteRecord } from "../docmodel";
import type { FolderRoot } from "../roots";
import {
  createCaptureOperation,
  shapeCaptureText,
  type CaptureOperationDeps,
} from "./capture-operation";
import { createCaptureRegistry } from "./capture-registry";
import { createCompositionTracker, kAfterCompositionMs } from "./composition";

const root: FolderRoot = {
  id: "00000000-0000-4000-8000-000000000001",
  path: "/notes",
  name: "notes",
  sync: false,
  state: "local",
};
const record = (id: string, markdown: string): NoteRecord => ({
  id,
  title: markdown,
  markdown,
  createdAt: 1,
  updatedAt: 1,
  rev: 1,
});

function operation(overrides: Partial<CaptureOperationDeps> = {}) {
  const made: string[] = [];
  const deps: CaptureOperationDeps = {
    ready: () => true,
    selectedRoot: () => root,
    createInFolder: async (target, text) => (
      made.push(`folder ${target.path} ${JSON.stringify(text)}`),
      record(`fr:${target.id}/x.md`, text)
    ),
    createOwn: async (text) => (made.push(`own ${JSON.stringify(text)}`), record("local-1", text)),
    addToList: async () => {},
    log: () => {},
    ...overrides,
  };
  return { capture: createCaptureOperation(deps), made };
}

describe("the shell's capture operation", () => {
  it.each([
    ["Idea  \n\n", "Idea"],
    ["\n\nIdea\nmore\t ", "Idea\nmore"],
    ["  Idea", "  Idea"],
    [" \n\t", ""],
  ])("shapes %j as %j", (text, shaped) => expect(shapeCaptureText(text)).toBe(shaped));

  it("answers empty, then not-ready until the roots are settled, and never writes meanwhile", async () => {
    let ready = false;
    const t = operation({ ready: () => ready });
    expect(await t.capture("  \n", { trigger: false })).toEqual({ ok: false, reason: "empty" });
    expect(await t.capture("Idea", { trigger: false })).toEqual({ ok: false, reason: "not-ready" });
    expect(t.made).toEqual([]);
    ready = true;
    expect(await t.capture("\nIdea\n", { trigger: false })).toEqual({
      ok: true,
      docId: `fr:${root.id}/x.md`,
    });
    expect(t.made).toEqual([`folder /notes "Idea"`]);
  });

  it("goes to the browser-local notes only when no root is selected", async () => {
    const t = operation({ selectedRoot: () => null });
    expect(await t.capture("Idea", { trigger: false })).toEqual({ ok: true, docId: "local-1" });
    expect(t.made).toEqual([`own "Idea"`]);
  });

  it("answers store-failed with the sync wording, but success once the note exists", async () => {
    const failing = operation({
      createInFolder: async () => Promise.reject("write failed: Permission denied (os error 13)"),
    });
    expect(await failing.capture("Idea", { trigger: false })).toEqual({
      ok: false,
      reason: "store-failed",
      detail: "Couldn't sync your notes — something went wrong. Try again.",
    });
    const unlisted = operation({ addToList: async () => Promise.reject(new Error("list gone")) });
    expect(await unlisted.capture("Idea", { trigger: false })).toMatchObject({ ok: true });
  });

  it("answers editor-not-ready until a shell registers, and after it leaves", async () => {
    const registry = createCaptureRegistry();
    expect(await registry.capture("Idea", { trigger: false })).toEqual({
      ok: false,
      reason: "editor-not-ready",
    });
    const unregister = registry.register(operation().capture);
    expect(await registry.capture("Idea", { trigger: false })).toMatchObject({ ok: true });
    unregister();
    expect(await registry.capture("Idea", { trigger: false })).toEqual({
      ok: false,
      reason: "editor-not-ready",
    });
  });
});

describe("composition", () => {
  it("counts key code 229, isComposing and the first keydown right after compositionend", () => {
    let now = 0;
    const tracker = createCompositionTracker(() => now);
    expect(tracker.isComposing({ keyCode: 13 })).toBe(false);
    expect(tracker.isComposing({ keyCode: 229 })).toBe(true);
    expect(tracker.isComposing({ isComposing: true })).toBe(true);
    tracker.start();
    expect(tracker.isComposing({ keyCode: 13 })).toBe(true);
    tracker.end();
    now += 5;
    // WebKit's committing Enter, after compositionend, with isComposing false.
    expect(tracker.isComposing({ keyCode: 13, isComposing: false })).toBe(true);
    expect(tracker.isComposing({ keyCode: 13 })).toBe(false);
    tracker.end();
    now += kAfterCompositionMs + 1;
    expect(tracker.isComposing({ keyCode: 13 })).toBe(false);
  });
});
