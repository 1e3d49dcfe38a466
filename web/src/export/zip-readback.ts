// Tests read archives back with Python's zipfile, an implementation that is not ours.

import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/** The archive read back by Python's zipfile: every entry's name, method and text (or size). */
export async function readBack(
  blob: Blob,
): Promise<{ name: string; deflated: boolean; text: string; size: number }[]> {
  const path = join(mkdtempSync(join(tmpdir(), "orvane-vault-")), "vault.zip");
  writeFileSync(path, new Uint8Array(await blob.arrayBuffer()));
  const script = `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    out = []
    for info in z.infolist():
        data = z.read(info)
        out.append({"name": info.filename, "deflated": info.compress_type == zipfile.ZIP_DEFLATED,
                    "text": data.decode("utf-8", "replace") if info.filename.endswith((".md", ".json", ".html")) else "", "size": len(data)})
print(json.dumps(out))`;
  return JSON.parse(execFileSync("python3", ["-c", script, path], { encoding: "utf8" }));
}
