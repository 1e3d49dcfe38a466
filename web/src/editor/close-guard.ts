// The window's close request waits for the note: the page registers for
// `window:close-requested` (so the window stays open when asked to close), runs the leave check
// (the pending save, or the user's consent to drop it), then gives up the registration and closes
// the window itself. Main windows have no `destroy` grant, so the second close is a plain one.

import type { ListenNative, InvokePlugin } from "../native";

export const kCloseRequested = "window:close-requested";

export interface CloseGuardDeps {
  invokePlugin: InvokePlugin;
  listen: ListenNative;
  /** True when the window may close (saved, or the user agreed to drop the changes). */
  leave(): Promise<boolean>;
}

/** Starts guarding; the answer ends it. */
export async function guardWindowClose(deps: CloseGuardDeps): Promise<() => Promise<void>> {
  const eventId = await deps.invokePlugin("plugin:event|listen", { event: kCloseRequested });
  let released = false;
  let closing = false;
  const release = async () => {
    if (released) return;
    released = true;
    unlisten();
    await deps
      .invokePlugin("plugin:event|unlisten", { event: kCloseRequested, eventId })
      .catch(() => null);
  };
  const onCloseRequested = async () => {
    if (closing || released) return;
    closing = true;
    try {
      if (!(await deps.leave())) return;
      await release();
      await deps.invokePlugin("plugin:window|close", {});
    } finally {
      closing = false;
    }
  };
  const unlisten = await deps.listen(kCloseRequested, () => void onCloseRequested());
  return release;
}
