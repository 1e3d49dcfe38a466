import { describe, expect, it } from "vitest";
import {
  CloudNetworkError,
  CloudServiceError,
  CloudTimeoutError,
  NotAuthenticatedError,
} from "./errors";
import { remapOutcome, type RemapOutcome } from "./mirror-remaps";

const refusal = (code: string) =>
  new CloudServiceError({ status: 400, code, message: "refused", details: null });

describe("a rename's answer from the service", () => {
  it.each<[string, unknown, boolean, RemapOutcome]>([
    ["applied", null, true, "sent"],
    ["the old note unknown (P0002)", refusal("P0002"), true, "released"],
    ["a note that cannot move (55000)", refusal("55000"), true, "replace"],
    ["a new name the mirror does not sync", null, false, "replace"],
    ["no network", new CloudNetworkError("Failed to fetch"), true, "keep"],
    ["no answer in time", new CloudTimeoutError(), true, "keep"],
    ["no session", new NotAuthenticatedError(), true, "keep"],
    ["another refusal", refusal("42501"), true, "halt"],
  ])("%s", (_, error, syncs, outcome) => {
    expect(remapOutcome(error, syncs)).toBe(outcome);
  });

  it("keeps the rename while the browser is offline, whatever the failure says", () => {
    expect(remapOutcome(refusal("42501"), true, false)).toBe("keep");
  });
});
