// After `next build`: copies the PDF viewer's worker and data files from the installed pdf.js into
// the export under /pdfjs/, then checks the export. A failed check fails the build.

import { cpSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { dirname, join, relative, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { checkPdfAssets } from "./pdfjs-checks.mjs";

const web = join(dirname(fileURLToPath(import.meta.url)), "..");
const pkg = join(web, "node_modules", "pdfjs-dist");
const out = join(web, "out");
const target = join(out, "pdfjs");

// The scripting engine stays behind: scripting is never turned on.
const skip = (name) => name.startsWith("quickjs-eval.");

rmSync(target, { recursive: true, force: true });
mkdirSync(target, { recursive: true });
cpSync(join(pkg, "build", "pdf.worker.min.mjs"), join(target, "pdf.worker.min.mjs"));
for (const folder of ["cmaps", "standard_fonts", "wasm", "iccs"]) {
  cpSync(join(pkg, folder), join(target, folder), {
    recursive: true,
    filter: (source) => !skip(source.slice(source.lastIndexOf(sep) + 1)),
  });
}

function walk(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? walk(path) : [path];
  });
}

const exportPath = (file) => "/" + relative(out, file).split(sep).join("/");
const files = walk(out);
const scripts = new Map(
  files
    .filter((f) => f.endsWith(".js") || f.endsWith(".mjs"))
    .map((f) => [exportPath(f), readFileSync(f, "utf8")]),
);
const problems = checkPdfAssets(scripts, files.map(exportPath), "/pdfjs/pdf.worker.min.mjs");
if (problems.length > 0) {
  for (const line of problems) console.error(`pdfjs-assets: ${line}`);
  process.exit(1);
}
console.log(`pdfjs-assets: ${walk(target).length} files copied to out/pdfjs, checks passed`);
