// Keeps a window's `AppState.cloud` and `sb` on the sign-in state: "unknown" until the first
// check answers, then the state of every change this window or another makes.

import type { AppStateStore } from "../window/app-state";
import { appStateOf, getAuthState } from "./auth-state";
import type { AccountContext } from "./context";
import { onAuthChange } from "./operations";

export function followAuthState(app: AppStateStore, context: AccountContext): () => void {
  if (!context.client) {
    app.update(
      appStateOf({ ok: true, value: { kind: "cloud-off", configured: context.configured } }, null),
    );
    return () => undefined;
  }
  let stopped = false;
  let changed = false;
  app.update({ cloud: "unknown", sb: null });
  const unsubscribe = onAuthChange(context, (state) => {
    changed = true;
    app.update(appStateOf({ ok: true, value: state }, context.client));
  });
  void getAuthState(context).then((result) => {
    // A change heard meanwhile is newer than this check.
    if (!stopped && !changed) app.update(appStateOf(result, context.client));
  });
  return () => {
    stopped = true;
    unsubscribe();
  };
}
