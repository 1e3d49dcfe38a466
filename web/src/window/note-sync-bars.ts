// The bars under the open account note, run: which bars show for the note now (the account
// store's refusals and reconciliations, what this window did about them), and their actions.
// Keeping the server's version also clears the note's edit lease at the service's revision; the
// lease belongs to the AI note actions, which hand in their `EditLease` (until they do, no note
// has one, so it is always clear).

import { createStore } from "../base/store";
import { userErrorMessage } from "../base/user-error";
import { kFolderDocIdPrefix } from "../base/doc-id";
import {
  kNoteBarOutcomes,
  kResolveEditAction,
  kRetryNoteAction,
  noteBars,
  type CloudStore,
  type NoteBar,
  type NoteBarActionId,
} from "../sync";

export interface EditLease {
  /** Clears the note's edit lease at that revision; answers whether it is clear now. */
  clear(noteId: string, revision: number): Promise<boolean>;
}

export const noEditLease: EditLease = { clear: async () => true };

export interface NoteSyncBarsDeps {
  /** The live account store, or null. */
  store(): CloudStore | null;
  /** Told when the store or its status changed. */
  subscribeStore(listener: () => void): () => void;
  openId(): string | null;
  subscribeOpen(listener: () => void): () => void;
  /** The editor's text now. */
  editorText(): string;
  /** The editor takes the stored version of the open note. */
  takeStoredText(): Promise<void>;
  /** Lists the window's notes again. */
  refresh(): void;
  /** The export dialog for the open note. */
  exportNote(): void;
  copyText(text: string): Promise<void>;
  openInNewTab(id: string): void;
  notify(text: string): void;
  lease?: EditLease;
}

export interface NoteSyncBarsView {
  bars: readonly NoteBar[];
  /** The action running now, whose button shows its busy label. */
  busy: NoteBarActionId | null;
}

export interface NoteSyncBars {
  view(): NoteSyncBarsView;
  subscribe(listener: () => void): () => void;
  run(action: NoteBarActionId): Promise<void>;
  dispose(): void;
}

const kNoBars: NoteSyncBarsView = { bars: [], busy: null };

export function createNoteSyncBars(deps: NoteSyncBarsDeps): NoteSyncBars {
  const lease = deps.lease ?? noEditLease;
  const view = createStore<NoteSyncBarsView>(kNoBars);
  const recovered = new Map<string, { recoveryId: string; newerLocal: boolean }>();
  const leaseHeld = new Map<string, number>();
  let busy: NoteBarActionId | null = null;

  const accountNote = () => {
    const id = deps.openId();
    const store = deps.store();
    return id === null || store === null || id.startsWith(kFolderDocIdPrefix)
      ? null
      : { id, store };
  };

  const compute = () => {
    const open = accountNote();
    if (!open) {
      view.set(busy === null ? kNoBars : { bars: [], busy });
      return;
    }
    const { id, store } = open;
    const bars = noteBars({
      note: store.get(id),
      rejected: store.rejectedWrites().some((write) => write.id === id),
      reconciliation: store.reconciliations().some((r) => r.docId === id),
      leaseHeld: leaseHeld.has(id),
      recovered: recovered.get(id) ?? null,
      arriving: false,
    });
    const now = view.get();
    if (now.busy === busy && JSON.stringify(now.bars) === JSON.stringify(bars)) return;
    view.set({ bars, busy });
  };

  const copy = async (text: string, done: string, failed: string) => {
    try {
      await deps.copyText(text);
      deps.notify(done);
    } catch {
      deps.notify(failed);
    }
  };

  const keepServer = async (id: string, store: CloudStore) => {
    try {
      const outcome = await store.keepServerForReconciliation(id);
      if (outcome.newerPending) {
        recovered.set(id, { recoveryId: outcome.recoveryDocId, newerLocal: true });
        deps.notify(kNoteBarOutcomes.newerEdit);
        return;
      }
      recovered.set(id, { recoveryId: outcome.recoveryDocId, newerLocal: false });
      await deps.takeStoredText();
      deps.refresh();
      if (await lease.clear(id, outcome.canonical.rev)) {
        deps.notify(kNoteBarOutcomes.restored);
      } else {
        leaseHeld.set(id, outcome.canonical.rev);
        deps.notify(kNoteBarOutcomes.leaseHeld);
      }
    } catch (error) {
      deps.notify(userErrorMessage(kResolveEditAction, error));
    }
  };

  const finishRecovery = async (id: string) => {
    const revision = leaseHeld.get(id);
    if (revision === undefined) return;
    const cleared = await lease.clear(id, revision).catch(() => false);
    if (cleared) leaseHeld.delete(id);
    deps.notify(cleared ? kNoteBarOutcomes.leaseReleased : kNoteBarOutcomes.leaseStillHeld);
  };

  const perform = async (action: NoteBarActionId, id: string, store: CloudStore) => {
    switch (action) {
      case "export-draft":
      case "export":
        deps.exportNote();
        return;
      case "retry-sync":
        try {
          await store.retryRejectedWrites(id);
        } catch (error) {
          deps.notify(userErrorMessage(kRetryNoteAction, error));
        }
        return;
      case "copy-draft":
        return copy(
          deps.editorText(),
          kNoteBarOutcomes.draftCopied,
          kNoteBarOutcomes.draftNotCopied,
        );
      case "copy-text":
        return copy(
          store.get(id)?.markdown ?? deps.editorText(),
          kNoteBarOutcomes.textCopied,
          kNoteBarOutcomes.textNotCopied,
        );
      case "keep-server":
        return keepServer(id, store);
      case "finish-recovery":
        return finishRecovery(id);
      case "open-recovery": {
        const copyId = recovered.get(id)?.recoveryId;
        if (copyId) deps.openInNewTab(copyId);
        return;
      }
    }
  };

  const stops = [deps.subscribeStore(compute), deps.subscribeOpen(compute)];
  compute();

  return {
    view: view.get,
    subscribe: view.subscribe,
    async run(action) {
      const open = accountNote();
      if (!open || busy !== null) return;
      busy = action;
      compute();
      try {
        await perform(action, open.id, open.store);
      } finally {
        busy = null;
        compute();
      }
    },
    dispose() {
      for (const stop of stops.splice(0)) stop();
    },
  };
}
