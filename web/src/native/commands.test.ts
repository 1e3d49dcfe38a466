import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { NATIVE_COMMANDS } from "./commands";
import type { InvokeNative } from "./invoke";

describe("the native command description", () => {
  it("names the 34 commands", () => {
    expect(Object.keys(NATIVE_COMMANDS)).toHaveLength(34);
  });

  it("knows every command of the native command table", () => {
    const table = readFileSync(
      fileURLToPath(new URL("../../../src/lib/command_table.cpp", import.meta.url)),
      "utf8",
    );
    const native = [...table.matchAll(/\{"([a-z_]+)",/g)].map((m) => m[1]);
    expect(native.length).toBeGreaterThan(0);
    expect(native.filter((name) => !(name! in NATIVE_COMMANDS))).toEqual([]);
  });
});

// Compile-time checks, run by `tsc` (and so by the build): a wrong name or key must not compile.
export function typeChecks(invoke: InvokeNative): void {
  void invoke("vault_read", { vault: "/v", path: "a.md" });
  void invoke("vault_write", { vault: "/v", path: "a.md", markdown: "", expectedMtime: null });
  void invoke("show_capture_note", { docId: "fr:x/a.md" });
  void invoke("take_opened_file");
  // @ts-expect-error a key renamed on one side only
  void invoke("vault_read", { vault: "/v", pth: "a.md" });
  // @ts-expect-error a required key left out
  void invoke("vault_new", { vault: "/v" });
  // @ts-expect-error a command that does not exist
  void invoke("vault_lists", { vault: "/v" });
  // @ts-expect-error a value of the wrong type
  void invoke("vault_write", { vault: "/v", path: "a.md", markdown: "", expectedMtime: "5" });
  // @ts-expect-error a command with arguments called without them
  void invoke("vault_list");
}
