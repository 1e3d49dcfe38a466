// Keeps a window's `AppState.cloud` and `sb` on the sign-in state: "unknown" until the first
// check answers, then the state of every change this window or another makes. The moment the
// window first knows its state is marked (`orvane:account-settled`, its cloud state as detail)
// for the start benchmark.

import type { AppStateStore } from "../window/app-state";
import { appStateOf, getAuthState, type AccountResult } from "./auth-state";
import type { AccountContext } from "./context";
import { onAuthChange } from "./operations";

export const kAccountSettledMark = "orvane:account-settled";

export function followAuthState(app: AppStateStore, context: AccountContext): () => void {
  let settled = false;
  const land = (result: AccountResult) => {
    const next = appStateOf(result, context.client);
    app.update(next);
    if (settled) return;
    settled = true;
    globalThis.performance?.mark(kAccountSettledMark, { detail: next.cloud });
  };
  if (!context.client) {
    land({ ok: true, value: { kind: "cloud-off", configured: context.configured } });
    return () => undefined;
  }
  let stopped = false;
  let changed = false;
  app.update({ cloud: "unknown", sb: null });
  const unsubscribe = onAuthChange(context, (state) => {
    changed = true;
    land({ ok: true, value: state });
  });
  void getAuthState(context).then((result) => {
    // A change heard meanwhile is newer than this check.
    if (!stopped && !changed) land(result);
  });
  return () => {
    stopped = true;
    unsubscribe();
  };
}
