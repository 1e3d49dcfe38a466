// The AI default actions a user can pick for their notes, their names, which of them may run
// automatically, and how the older stored modes map onto them. One table, read by the settings
// page, the AI preferences and the note actions alike.

export type DefaultActionId =
  | "cleanup"
  | "proofread"
  | "shorten"
  | "top-summary"
  | "top-key-points"
  | "top-action-items"
  | "top-meeting-notes"
  | "raw";

export interface DefaultAction {
  id: DefaultActionId;
  name: string;
  /** Only these may run without the user asking each time. */
  autoEligible: boolean;
  /** The older stored modes that now mean this action. */
  legacyModes: readonly string[];
}

/** In the order the settings page offers them. */
export const kDefaultActions: readonly DefaultAction[] = [
  { id: "cleanup", name: "Clean up", autoEligible: true, legacyModes: [""] },
  {
    id: "proofread",
    name: "Proofread",
    autoEligible: true,
    legacyModes: ["typo", "punctuate", "mixed-language-fix"],
  },
  { id: "shorten", name: "Shorten", autoEligible: false, legacyModes: ["fit-to-limit"] },
  {
    id: "top-summary",
    name: "Summary",
    autoEligible: false,
    legacyModes: ["brief", "summary"],
  },
  { id: "top-key-points", name: "Key points", autoEligible: false, legacyModes: ["keypoints"] },
  {
    id: "top-action-items",
    name: "Action items",
    autoEligible: false,
    legacyModes: ["action-items"],
  },
  {
    id: "top-meeting-notes",
    name: "Meeting notes",
    autoEligible: false,
    legacyModes: ["meeting-minutes", "status-update"],
  },
  { id: "raw", name: "Keep original", autoEligible: false, legacyModes: [] },
];

export const kDefaultActionId: DefaultActionId = "cleanup";

export function isDefaultActionId(value: unknown): value is DefaultActionId {
  return typeof value === "string" && kDefaultActions.some((action) => action.id === value);
}

export function defaultActionName(id: DefaultActionId): string {
  return kDefaultActions.find((action) => action.id === id)!.name;
}

export function canRunAutomatically(id: DefaultActionId): boolean {
  return kDefaultActions.find((action) => action.id === id)!.autoEligible;
}

/** The action an older stored mode stands for; anything unknown is the default. */
export function defaultActionOfLegacyMode(mode: string): DefaultActionId {
  if (isDefaultActionId(mode)) return mode;
  return (
    kDefaultActions.find((action) => action.legacyModes.includes(mode))?.id ?? kDefaultActionId
  );
}
