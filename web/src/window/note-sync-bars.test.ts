import { describe, expect, it } from "vitest";
import { createListeners } from "../base/store";
import {
  kNoteBarOutcomes,
  kNoteBarTexts,
  noteBars,
  type CloudNote,
  type CloudStore,
  type KeepServerOutcome,
  type NoteBarInput,
} from "../sync";
import { createNoteSyncBars, type EditLease } from "./note-sync-bars";

const base: NoteBarInput = {
  note: undefined,
  rejected: false,
  reconciliation: false,
  leaseHeld: false,
  recovered: null,
  arriving: false,
};
const note = (extra: Partial<CloudNote> = {}): CloudNote => ({
  id: "n",
  title: "n",
  markdown: "server text",
  createdAt: 1,
  updatedAt: 1,
  rev: 4,
  ...extra,
});
const recovery = { sourceDocId: "src", sourceRev: 1, sourceHash: "h" };

describe("the bars of an open account note", () => {
  it.each<[string, Partial<NoteBarInput>, [string, string, string[]][]]>([
    ["nothing to say", {}, []],
    [
      "a refused write",
      { rejected: true },
      [["alert", kNoteBarTexts.rejected, ["Export draft", "Retry sync"]]],
    ],
    [
      "a reconciliation",
      { reconciliation: true },
      [
        [
          "alert",
          kNoteBarTexts.reconciliation,
          ["Copy draft", "Export draft", "Keep server and save recovery"],
        ],
      ],
    ],
    [
      "a lease still held after recovering",
      { leaseHeld: true, recovered: { recoveryId: "r", newerLocal: false } },
      [
        ["alert", kNoteBarTexts.lease, ["Finish recovery"]],
        ["status", kNoteBarTexts.recovered, ["Open recovery copy"]],
      ],
    ],
    [
      "a recovery that kept a newer local edit open",
      { recovered: { recoveryId: "r", newerLocal: true } },
      [["status", kNoteBarTexts.recoveredNewer, ["Open recovery copy"]]],
    ],
    [
      "a recovery copy",
      { note: note({ recovery }) },
      [["status", kNoteBarTexts.recoveryCopy, ["Copy text", "Export"]]],
    ],
    [
      "a recovery copy kept on this device",
      { note: note({ recovery: { ...recovery, localOnly: true } }) },
      [["status", kNoteBarTexts.recoveryCopyLocal, ["Copy text", "Export"]]],
    ],
    [
      "a note whose content is still arriving, whatever else holds",
      { arriving: true, rejected: true },
      [["alert", kNoteBarTexts.arriving, []]],
    ],
  ])("%s", (_, input, expected) => {
    const bars = noteBars({ ...base, ...input });
    expect(bars.map((bar) => [bar.role, bar.text, bar.actions.map((a) => a.label)])).toEqual(
      expected,
    );
  });

  it("words the busy keep-server action as the draft being preserved", () => {
    const [bar] = noteBars({ ...base, reconciliation: true });
    expect(bar!.actions.find((a) => a.id === "keep-server")?.busyLabel).toBe("Preserving draft…");
  });
});

/** A stand-in account store with one open reconciliation and a scripted keep-server answer. */
function fakeStore(answer: () => Promise<KeepServerOutcome>) {
  let open = true;
  let cached = note({ markdown: "my draft" });
  const store = {
    get: () => cached,
    rejectedWrites: () => [],
    reconciliations: () => (open ? [{ docId: "n" }] : []),
    async keepServerForReconciliation() {
      const outcome = await answer();
      if (!outcome.newerPending) {
        open = false;
        cached = outcome.canonical;
      }
      return outcome;
    },
    retryRejectedWrites: async () => {},
  };
  return store as unknown as CloudStore;
}

function harness(store: CloudStore, lease?: EditLease) {
  const changes = createListeners();
  const said: string[] = [];
  const opened: string[] = [];
  let editor = "my draft";
  const copied: string[] = [];
  let copyFails = false;
  const bars = createNoteSyncBars({
    store: () => store,
    subscribeStore: changes.add,
    openId: () => "n",
    subscribeOpen: () => () => {},
    editorText: () => editor,
    takeStoredText: async () => void (editor = store.get("n")!.markdown),
    refresh: () => {},
    exportNote: () => {},
    copyText: async (text) => {
      if (copyFails) throw new Error("denied");
      copied.push(text);
    },
    openInNewTab: (id) => void opened.push(id),
    notify: (text) => void said.push(text),
    ...(lease ? { lease } : {}),
  });
  return {
    bars,
    said,
    opened,
    copied,
    editor: () => editor,
    failCopies: () => void (copyFails = true),
  };
}

const kept = (newerPending: boolean): KeepServerOutcome => ({
  newerPending,
  canonical: note({ rev: 7 }),
  recoveryDocId: "recovery-1",
});
const kinds = (h: ReturnType<typeof harness>) => h.bars.view().bars.map((bar) => bar.kind);

describe("the bars' actions", () => {
  it("keeps the server's version with no lease to clear, then offers the recovery copy", async () => {
    const h = harness(fakeStore(async () => kept(false)));
    expect(kinds(h)).toEqual(["reconciliation"]);
    await h.bars.run("keep-server");
    expect(h.editor()).toBe("server text");
    expect(h.said).toEqual([kNoteBarOutcomes.restored]);
    expect(kinds(h)).toEqual(["recovered"]);
    await h.bars.run("open-recovery");
    expect(h.opened).toEqual(["recovery-1"]);
  });

  it("keeps the lease bar until the lease is cleared at the service's revision", async () => {
    const clears: [string, number][] = [];
    const answers = [false, false, true];
    const lease: EditLease = {
      clear: async (id, revision) => {
        clears.push([id, revision]);
        return answers.shift()!;
      },
    };
    const h = harness(
      fakeStore(async () => kept(false)),
      lease,
    );
    await h.bars.run("keep-server");
    expect(h.said).toEqual([kNoteBarOutcomes.leaseHeld]);
    expect(kinds(h)).toEqual(["lease", "recovered"]);
    await h.bars.run("finish-recovery");
    expect(h.said.at(-1)).toBe(kNoteBarOutcomes.leaseStillHeld);
    await h.bars.run("finish-recovery");
    expect(h.said.at(-1)).toBe(kNoteBarOutcomes.leaseReleased);
    expect(kinds(h)).toEqual(["recovered"]);
    expect(clears).toEqual([
      ["n", 7],
      ["n", 7],
      ["n", 7],
    ]);
  });

  it("leaves the editor alone when a newer local edit arrived meanwhile", async () => {
    const h = harness(fakeStore(async () => kept(true)));
    await h.bars.run("keep-server");
    expect(h.editor()).toBe("my draft");
    expect(h.said).toEqual([kNoteBarOutcomes.newerEdit]);
    expect(h.bars.view().bars.find((bar) => bar.kind === "recovered")?.text).toBe(
      kNoteBarTexts.recoveredNewer,
    );
  });

  it("words a failed resolution, and shows the busy action while it runs", async () => {
    let fail: (error: Error) => void = () => {};
    const h = harness(fakeStore(() => new Promise((_, reject) => (fail = reject))));
    const running = h.bars.run("keep-server");
    expect(h.bars.view().busy).toBe("keep-server");
    fail(new Error("Failed to fetch"));
    await running;
    expect(h.bars.view().busy).toBeNull();
    expect(h.said).toEqual(["Couldn't resolve this edit — check your connection and try again."]);
    expect(kinds(h)).toEqual(["reconciliation"]);
  });

  it("copies the draft, and says how to copy it by hand when the clipboard refuses", async () => {
    const h = harness(fakeStore(async () => kept(false)));
    await h.bars.run("copy-draft");
    expect(h.copied).toEqual(["my draft"]);
    h.failCopies();
    await h.bars.run("copy-draft");
    expect(h.said).toEqual([kNoteBarOutcomes.draftCopied, kNoteBarOutcomes.draftNotCopied]);
  });
});
