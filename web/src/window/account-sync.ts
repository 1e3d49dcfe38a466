// The window's account notes: one account store per signed-in user, made when the window's
// `AppState.sb` names a user and dropped (flushed first) when it no longer does or names another
// one. The store stands as the account part of the window's combined notes; its status is the
// window's `SyncStatus`, and the account row's retry action comes from here.
//
// Opening a store is asynchronous: every sign-in change moves an epoch, and a store that finishes
// opening for an older epoch is disposed at once, so a quick sign-out or user change never leaves
// a store of the wrong user behind.

import { createStore } from "../base/store";
import { userErrorMessage } from "../base/user-error";
import type { SyncStatus } from "../layout/sync-status";
import type { CloudStatus, CloudStore, Reconciliation } from "../sync";
import type { AppStateStore } from "./app-state";

export const kStoreInitFailedLog = "[cloud] store init failed:";
export const kStoreDropFailedLog = "[cloud] the account's last changes could not be sent:";
export const kReconnectingText = "Reconnecting…";
export const kRetryingSyncText = "Retrying sync…";
export const kStartSyncAction = "start sync";
export const kSyncNotesAction = "sync your notes";

export const kNoSyncStatus: SyncStatus = { status: null, dirty: 0 };

/** What the window hands a store it opens: where its status and reconciliations go. */
export interface AccountStoreHooks {
  onStatus(status: CloudStatus, detail: string): void;
  onReconciliations(reconciliations: Reconciliation[]): void;
  /** The note open in the editor, which the store's rev sweep leaves alone. */
  isHeld(id: string): boolean;
}

/** How the window finds the signed-in user and opens that user's store (the page's, or fakes). */
export interface AccountStores {
  /** The signed-in user of the client in `AppState.sb`; null when it holds no session. */
  userOf(sb: unknown): string | null;
  /** Calls the listener on every sign-in change of that client (another user, a new session). */
  watchUser(sb: unknown, listener: () => void): () => void;
  open(user: { uid: string; sb: unknown }, hooks: AccountStoreHooks): Promise<CloudStore>;
}

export interface AccountSyncDeps {
  stores: AccountStores;
  state: AppStateStore;
  /** The account part of the window's notes: this store, or none (the browser-local notes). */
  setAccount(store: CloudStore | null): void;
  /** Lists the window's notes again (a settled cycle changed the cache). */
  refresh(): void;
  openNote(id: string): void;
  /** The status line. */
  notify(text: string): void;
  isHeld(id: string): boolean;
  warn?: (text: string, detail?: unknown) => void;
}

export interface AccountSync {
  view(): SyncStatus;
  subscribe(listener: () => void): () => void;
  /** The live store, or null while signed out, opening or failed. */
  store(): CloudStore | null;
  /** Open reconciliations of the live store, as last published. */
  reconciliations(): readonly Reconciliation[];
  /** The account row's action: reconnect, open the first refused note, or sync now. */
  retry(): Promise<void>;
  /** Reads the sign-in state again (also done on every change of `sb`). */
  follow(): void;
  dispose(): void;
}

const kSettledRefresh = new Set<CloudStatus>(["synced", "blocked", "conflict"]);

export function createAccountSync(deps: AccountSyncDeps): AccountSync {
  const warn = deps.warn ?? ((text: string, detail?: unknown) => console.warn(text, detail ?? ""));
  const status = createStore<SyncStatus>(kNoSyncStatus);
  let live: { uid: string; store: CloudStore } | null = null;
  let opening: string | null = null;
  let epoch = 0;
  let disposed = false;
  let reconciliations: readonly Reconciliation[] = [];
  let watched: { sb: unknown; stop: () => void } | null = null;

  const statusOf = (store: CloudStore, detail?: string): SyncStatus => {
    const now = store.status();
    return {
      status: now.status,
      dirty: store.dirtyCount(),
      detail: detail ?? now.detail,
      rejected: store.rejectedCount(),
    };
  };

  const drop = () => {
    const gone = live;
    live = null;
    opening = null;
    reconciliations = [];
    epoch += 1;
    if (!gone) return;
    deps.setAccount(null);
    deps.state.update({ hiddenNoteIds: [] });
    status.set(kNoSyncStatus);
    // What was typed last still goes to the service before the store lets go.
    void gone.store
      .flushNow()
      .catch((error: unknown) => warn(kStoreDropFailedLog, error))
      .finally(() => gone.store.dispose());
  };

  const open = (uid: string, sb: unknown) => {
    drop();
    const mine = epoch;
    opening = uid;
    let made: CloudStore | null = null;
    const current = () => !disposed && mine === epoch && made !== null;
    const hooks: AccountStoreHooks = {
      onStatus(next, detail) {
        if (!current()) return;
        status.set({ ...statusOf(made!, detail), status: next });
        if (!kSettledRefresh.has(next)) return;
        deps.state.update({ hiddenNoteIds: made!.cachedHiddenNoteIds() });
        deps.refresh();
      },
      onReconciliations(list) {
        if (current()) reconciliations = list;
      },
      isHeld: deps.isHeld,
    };
    deps.stores.open({ uid, sb }, hooks).then(
      (store) => {
        if (disposed || mine !== epoch) {
          store.dispose();
          return;
        }
        made = store;
        opening = null;
        live = { uid, store };
        reconciliations = store.reconciliations();
        deps.setAccount(store);
        deps.state.update({ hiddenNoteIds: store.cachedHiddenNoteIds() });
        status.set(statusOf(store));
        // The first cycle at once; its failures reach the status through the hooks.
        store.syncNow().catch(() => undefined);
      },
      (error: unknown) => {
        if (disposed || mine !== epoch) return;
        opening = null;
        console.warn(kStoreInitFailedLog, error);
        status.set({
          status: "error",
          dirty: 0,
          detail: userErrorMessage(kStartSyncAction, error),
        });
        deps.state.update({ cloud: "error" });
      },
    );
  };

  const watch = (sb: unknown) => {
    if (watched?.sb === sb) return;
    watched?.stop();
    watched = sb ? { sb, stop: deps.stores.watchUser(sb, () => follow()) } : null;
  };

  const follow = () => {
    if (disposed) return;
    const { sb } = deps.state.get();
    watch(sb);
    const uid = sb ? deps.stores.userOf(sb) : null;
    if (uid === null) {
      drop();
      return;
    }
    if (live?.uid === uid) {
      live.store.syncNow().catch(() => undefined);
      return;
    }
    if (opening === uid) return;
    open(uid, sb);
  };

  const stopState = deps.state.subscribe(["sb"], () => follow());

  return {
    view: status.get,
    subscribe: status.subscribe,
    store: () => live?.store ?? null,
    reconciliations: () => reconciliations,
    async retry() {
      if (disposed) return;
      if (!live) {
        deps.notify(kReconnectingText);
        const { sb } = deps.state.get();
        const uid = sb ? deps.stores.userOf(sb) : null;
        if (uid !== null) open(uid, sb);
        return;
      }
      const refused = live.store.rejectedWrites()[0];
      if (refused) {
        deps.openNote(refused.id);
        return;
      }
      deps.notify(kRetryingSyncText);
      try {
        await live.store.syncNow();
      } catch (error) {
        deps.notify(userErrorMessage(kSyncNotesAction, error));
      }
    },
    follow,
    dispose() {
      if (disposed) return;
      stopState();
      watched?.stop();
      watched = null;
      drop();
      disposed = true;
    },
  };
}
