import { afterEach, describe, expect, it } from "vitest";
import {
  conflictCopyPath,
  conflictCopyTitle,
  conflictSuffix,
  needsConflictCopy,
  recoveryDocId,
  sha256Hex,
} from "./conflict-names";

// 2026-03-04 23:45:10 UTC: the local date differs from the UTC one in both zones below.
const kTime = Date.UTC(2026, 2, 4, 23, 45, 10);
const kZone = process.env.TZ;
afterEach(() => {
  if (kZone === undefined) delete process.env.TZ;
  else process.env.TZ = kZone;
});

describe("conflict copy names", () => {
  it.each(["Pacific/Kiritimati", "Pacific/Honolulu", "UTC"])(
    "are written in UTC under TZ=%s",
    (zone) => {
      process.env.TZ = zone;
      if (zone === "Pacific/Kiritimati") expect(new Date(kTime).getDate()).toBe(5);
      if (zone === "Pacific/Honolulu") expect(new Date(kTime).getHours()).toBe(13);
      expect(conflictSuffix(kTime)).toBe(" (conflicted copy 2026-03-04 23-45)");
      expect(conflictCopyPath("trips/Lisbon.md", kTime)).toBe(
        "trips/Lisbon (conflicted copy 2026-03-04 23-45).md",
      );
    },
  );

  it.each([
    ["trips/Lisbon.md", 2, "trips/Lisbon (conflicted copy 2026-03-04 23-45)-2.md"],
    [".gitignore", 1, ".gitignore (conflicted copy 2026-03-04 23-45)"],
    ["a/b/archive.tar.gz", 1, "a/b/archive.tar (conflicted copy 2026-03-04 23-45).gz"],
    ["dir/", 1, "dir/Untitled (conflicted copy 2026-03-04 23-45)"],
    ["README", 3, "README (conflicted copy 2026-03-04 23-45)-3"],
  ])("conflictCopyPath(%s, n=%i)", (path, n, expected) => {
    expect(conflictCopyPath(path, kTime, n)).toBe(expected);
  });

  it("titles, and when a copy is needed", () => {
    expect(conflictCopyTitle("", kTime)).toBe("Untitled (conflicted copy 2026-03-04 23-45)");
    expect(conflictCopyTitle("Plan", kTime)).toBe("Plan (conflicted copy 2026-03-04 23-45)");
    expect(needsConflictCopy({ markdown: "a" }, { markdown: "b" }, true)).toBe(true);
    expect(needsConflictCopy({ markdown: "a" }, { markdown: "a" }, true)).toBe(false);
    expect(needsConflictCopy({ markdown: "a" }, { markdown: "b" }, false)).toBe(false);
    expect(needsConflictCopy({ markdown: "a", deleted: true }, { markdown: "b" }, true)).toBe(
      false,
    );
  });

  it("digests UTF-8 bytes and forms recovery ids from id, rev and hash", async () => {
    expect(await sha256Hex("")).toBe(
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
    );
    // Two bytes in UTF-8, not one: a Latin-1 digest would differ.
    expect(await sha256Hex("\u00e9")).toBe(
      "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c",
    );
    expect(await recoveryDocId("n1", 3, "abc")).toBe(
      "recovery-cab5e2967bf6757f56eaff5baefd9af738c50aaadeac12238e2e4a9719b2c82a",
    );
  });
});
