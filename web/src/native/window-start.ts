// The opened-file hand-off at window start: a window opened for a file asks the native side for
// that path, twice, because the page can be up before the path is stored.

import type { Clock } from "./clock";
import type { InvokeNative } from "./invoke";

export const kHandOffRetryMs = 100;

export type StartOutcome = "opened" | "normal";

export interface WindowStartDeps {
  invoke: InvokeNative;
  clock: Clock;
  windowLabel: string;
  /** `openOutsideFile` bound to this window. */
  openOutsideFile(path: string): Promise<void>;
}

async function takeOpenedFile(invoke: InvokeNative): Promise<string | null> {
  const answer = await invoke("take_opened_file");
  return typeof answer === "string" && answer !== "" ? answer : null;
}

/**
 * "opened" when a handed-over file was taken and its opening ran or stopped without an error (the
 * window's start ends there); "normal" when the window goes on with its usual start.
 */
export async function takeOpenedFileAtStart({
  invoke,
  clock,
  windowLabel,
  openOutsideFile,
}: WindowStartDeps): Promise<StartOutcome> {
  // The capture window's hidden shell would swallow a path meant for a new main window.
  if (windowLabel === "capture") return "normal";
  try {
    let path = await takeOpenedFile(invoke);
    if (path === null) {
      await clock.sleep(kHandOffRetryMs);
      path = await takeOpenedFile(invoke);
    }
    if (path === null) return "normal";
    await openOutsideFile(path);
    return "opened";
  } catch (error) {
    console.warn("[start] could not open the handed-over file:", error);
    return "normal";
  }
}
