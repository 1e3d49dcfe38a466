// The benchmark note: README and CHANGELOG files of the packages web/package-lock.json pins, in
// sorted path order, cut at the first line end after 1 MiB. The lock file pins the versions, so
// every machine with the same lock file builds the same bytes.

import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";

export const kNoteBytes = 1 << 20;

export function benchNoteFiles(webDir: string): string[] {
  const lock = JSON.parse(readFileSync(join(webDir, "package-lock.json"), "utf8")) as {
    packages: Record<string, unknown>;
  };
  const files: string[] = [];
  for (const packagePath of Object.keys(lock.packages)) {
    if (!packagePath.startsWith("node_modules/")) continue;
    let names: string[];
    try {
      names = readdirSync(join(webDir, packagePath));
    } catch {
      continue; // optional packages for other platforms are pinned but not installed
    }
    for (const name of names) {
      if (!/^(?:readme|changelog)(?:\.(?:md|markdown|txt))?$/i.test(name)) continue;
      const path = `${packagePath}/${name}`;
      if (statSync(join(webDir, path)).isFile()) files.push(path);
    }
  }
  return files.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

export function buildBenchNote(webDir: string): string {
  const parts: Buffer[] = [];
  let size = 0;
  for (const path of benchNoteFiles(webDir)) {
    const bytes = readFileSync(join(webDir, path));
    parts.push(bytes, Buffer.from("\n"));
    size += bytes.length + 1;
    if (size > kNoteBytes) break;
  }
  const all = Buffer.concat(parts);
  const lineEnd = all.indexOf(10, kNoteBytes);
  return all.subarray(0, lineEnd < 0 ? all.length : lineEnd + 1).toString("utf8");
}
