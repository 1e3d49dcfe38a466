import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { InvokeNative } from "./invoke";

const repo = fileURLToPath(new URL("../../../", import.meta.url));

describe("the native command types", () => {
  it("are what the command table gives", () => {
    // Throws (exit 1, naming the command that mends it) when the committed types are stale.
    expect(() =>
      execFileSync(
        process.execPath,
        [
          "tools/command_table/generate.mjs",
          "src/lib/commands.json",
          "--check-ts",
          "web/src/native/commands.generated.ts",
        ],
        { cwd: repo, stdio: "pipe" },
      ),
    ).not.toThrow();
  });
});

// Compile-time checks, run by `tsc` (and so by the build): a wrong name or key must not compile.
export function typeChecks(invoke: InvokeNative): void {
  void invoke("vault_read", { vault: "/v", path: "a.md" });
  void invoke("vault_write", { vault: "/v", path: "a.md", markdown: "", expectedMtime: null });
  void invoke("show_capture_note", { docId: "fr:x/a.md" });
  void invoke("vault_ignored_paths", { vault: "/v", paths: ["a.md"] });
  void invoke("take_opened_file");
  // @ts-expect-error a key renamed on one side only
  void invoke("vault_read", { vault: "/v", pth: "a.md" });
  // @ts-expect-error an optional key misspelt: it would be left out silently at run time
  void invoke("vault_write", { vault: "/v", path: "a.md", markdown: "", expectedMtme: 5 });
  // @ts-expect-error a required key left out
  void invoke("vault_new", { vault: "/v" });
  // @ts-expect-error a command that does not exist
  void invoke("vault_lists", { vault: "/v" });
  // @ts-expect-error a value of the wrong type
  void invoke("vault_write", { vault: "/v", path: "a.md", markdown: "", expectedMtime: "5" });
  // @ts-expect-error an array of the wrong kind
  void invoke("vault_ignored_paths", { vault: "/v", paths: [1] });
  // @ts-expect-error a command with arguments called without them
  void invoke("vault_list");
}
