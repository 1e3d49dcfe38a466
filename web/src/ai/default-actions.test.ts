import { describe, expect, it } from "vitest";
import {
  canRunAutomatically,
  defaultActionName,
  defaultActionOfLegacyMode,
  kDefaultActions,
} from "./default-actions";

describe("selectable default actions", () => {
  it("offers the eight actions in order under their names", () => {
    expect(kDefaultActions.map((a) => [a.id, a.name])).toEqual([
      ["cleanup", "Clean up"],
      ["proofread", "Proofread"],
      ["shorten", "Shorten"],
      ["top-summary", "Summary"],
      ["top-key-points", "Key points"],
      ["top-action-items", "Action items"],
      ["top-meeting-notes", "Meeting notes"],
      ["raw", "Keep original"],
    ]);
    expect(defaultActionName("raw")).toBe("Keep original");
  });

  it("lets only cleanup and proofread run automatically", () => {
    expect(kDefaultActions.filter((a) => canRunAutomatically(a.id)).map((a) => a.id)).toEqual([
      "cleanup",
      "proofread",
    ]);
  });

  it.each([
    ["", "cleanup"],
    ["shorten", "shorten"],
    ["raw", "raw"],
    ["typo", "proofread"],
    ["punctuate", "proofread"],
    ["mixed-language-fix", "proofread"],
    ["fit-to-limit", "shorten"],
    ["brief", "top-summary"],
    ["summary", "top-summary"],
    ["keypoints", "top-key-points"],
    ["action-items", "top-action-items"],
    ["meeting-minutes", "top-meeting-notes"],
    ["status-update", "top-meeting-notes"],
    ["flashcards", "cleanup"],
    ["TYPO", "cleanup"],
  ])("maps the legacy mode %j to %s", (mode, action) => {
    expect(defaultActionOfLegacyMode(mode)).toBe(action);
  });
});
