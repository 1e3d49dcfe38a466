// What makes a window re-read the automation status: a preference write in this window, another
// window's storage change, the window gaining focus, and each minute while it is visible.

import type { Clock } from "../native";
import { kAiPrefsEvent } from "./ai-prefs";
import { kAutomationCacheMs, type AutomationStatusCache } from "./automation-status";

/** The page's side: window events by name, and whether the window is seen. */
export interface TriggerPage {
  listen(event: "focus" | "storage" | typeof kAiPrefsEvent, handler: () => void): () => void;
  visible(): boolean;
  clock: Clock;
}

/** Starts with a read; answers the stop. */
export function followAutomationStatus(
  cache: AutomationStatusCache,
  userId: string,
  page: TriggerPage,
): () => void {
  const trigger = () => cache.trigger(userId);
  const stops = [
    page.listen(kAiPrefsEvent, trigger),
    page.listen("storage", trigger),
    page.listen("focus", trigger),
  ];
  let cancelTick = () => {};
  const tick = () => {
    if (page.visible()) trigger();
    cancelTick = page.clock.after(kAutomationCacheMs, tick);
  };
  cancelTick = page.clock.after(kAutomationCacheMs, tick);
  void cache.get(userId);
  return () => {
    cancelTick();
    for (const stop of stops) stop();
  };
}
