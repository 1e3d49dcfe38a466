// The capture window's close-request hook: while it is installed, every close of the window
// (its own close control, `plugin:window|close`) reaches the page as `window:close-requested`
// instead of closing it; the page decides, and ends the window with `plugin:window|destroy`
// (granted to the capture window only) when it may go.

import type { ListenNative } from "./events";
import type { InvokePlugin } from "./invoke";

export const kCloseRequestedEvent = "window:close-requested";

export interface CaptureCloseHookDeps {
  invokePlugin: InvokePlugin;
  listen: ListenNative;
  /** True lets the window close; false keeps it open (the page says why). */
  allowClose(): boolean;
}

/** Installs the hook; the answer removes it. Fails when the registration fails. */
export async function installCaptureCloseHook(deps: CaptureCloseHookDeps): Promise<() => void> {
  const unlisten = await deps.listen(kCloseRequestedEvent, () => {
    if (!deps.allowClose()) return;
    void deps
      .invokePlugin("plugin:window|destroy", {})
      .catch((error: unknown) => console.warn("[capture] could not close the window:", error));
  });
  let eventId: number;
  try {
    eventId = await deps.invokePlugin("plugin:event|listen", { event: kCloseRequestedEvent });
  } catch (error) {
    unlisten();
    throw error;
  }
  let removed = false;
  return () => {
    if (removed) return;
    removed = true;
    unlisten();
    void deps
      .invokePlugin("plugin:event|unlisten", { event: kCloseRequestedEvent, eventId })
      .catch(() => null);
  };
}

/** Ends the calling window at once. */
export async function destroyWindow(invokePlugin: InvokePlugin): Promise<void> {
  await invokePlugin("plugin:window|destroy", {});
}
