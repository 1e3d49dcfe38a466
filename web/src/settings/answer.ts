// What the AI preferences answer the parts that use them (the settings page, the note actions,
// the notes tree): the preferences with their state, and the automation status beside them.

import { canRunAutomatically } from "../ai";
import type { AiConflict } from "./ai-merge";
import type { AiPrefs } from "./ai-prefs";
import type { AiPreferencesView } from "./ai-preferences";
import type { AutomationStatus } from "./automation-status";

export interface AiPreferencesAnswer {
  prefs: AiPrefs;
  conflict: AiConflict | null;
  ready: boolean;
  error: string | null;
  busy: boolean;
  /** The notes tree shows the organise entries. */
  organizeVisible: boolean;
  pendingReviewCount: number;
  hasEnabledPolicy: boolean;
  /** The default action runs on its own when a note is left. */
  automatic: boolean;
}

export function aiPreferencesAnswer(
  view: AiPreferencesView,
  status: AutomationStatus,
): AiPreferencesAnswer {
  return {
    prefs: view.prefs,
    conflict: view.conflict,
    ready: view.ready,
    error: view.error,
    busy: view.busy,
    organizeVisible:
      view.prefs.organize || status.hasEnabledPolicy || status.pendingReviewCount > 0,
    pendingReviewCount: status.pendingReviewCount,
    hasEnabledPolicy: status.hasEnabledPolicy,
    automatic:
      view.ready &&
      view.conflict === null &&
      view.prefs.autoRun &&
      canRunAutomatically(view.prefs.defaultAction),
  };
}
