// The vault archive against `zip -6 -r` on the same files, in one run: 2,000 notes and 200 MB of
// attachments (1 MB each, random bytes like photos) read from disk by a fake attachment source.
// Prints the time of each, their ratio, and the archive build's peak memory above its start
// against the archive's size. Run: npm run bench (from web/).

import { spawnSync } from "node:child_process";
import { randomFillSync } from "node:crypto";
import { mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, bench, describe } from "vitest";
import { fromMarkdown } from "../src/docmodel/block-reader";
import type { ExportItem } from "../src/export/sources";
import { buildVaultArchive } from "../src/export/vault-archive";

const kNotes = 2_000;
const kAttachments = 200;
const kAttachmentBytes = 1024 * 1024;

const root = mkdtempSync(join(tmpdir(), "orvane-vault-bench-"));
const files = join(root, "files");
mkdirSync(join(files, "attachments"), { recursive: true });
const items: ExportItem[] = [];
for (let n = 0; n < kNotes; n++) {
  const folder = `Area ${n % 20}`;
  const lines = [
    `# Note ${n}`,
    "",
    `Links to [[note:n${(n + 1) % kNotes}|Note ${(n + 1) % kNotes}]] and #tag${n % 50}.`,
    "",
  ];
  for (let p = 0; p < 8; p++)
    lines.push(
      `Paragraph ${p} of note ${n}: some ordinary words to compress, repeated a little for body.`,
      "",
    );
  if (n < kAttachments) lines.push(`![photo ${n}](attachment://a${n}) <!-- keep:img${n} -->`);
  const markdown = lines.join("\n") + "\n";
  mkdirSync(join(files, folder), { recursive: true });
  writeFileSync(join(files, folder, `Note-${n}.md`), markdown);
  const doc = fromMarkdown(markdown);
  if (n < kAttachments)
    doc.blocks.push({
      id: `img${n}`,
      type: "image",
      props: { attachmentId: `a${n}`, name: `photo-${n}.jpg` },
    });
  items.push({
    id: `n${n}`,
    title: `Note ${n}`,
    doc,
    folder: [folder],
    createdAt: 1_700_000_000_000,
    updatedAt: 1_700_000_000_000,
  });
}
const chunk = new Uint8Array(kAttachmentBytes);
for (let a = 0; a < kAttachments; a++)
  writeFileSync(join(files, "attachments", `photo-${a}.jpg`), randomFillSync(chunk));

const source = {
  async fetch(id: string) {
    const index = Number(id.slice(1));
    return {
      ok: true as const,
      name: `photo-${index}.jpg`,
      bytes: new Uint8Array(await readFile(join(files, "attachments", `photo-${index}.jpg`))),
    };
  },
};

const figures: Record<string, number> = {};

describe("vault archive of 2,000 notes and 200 MB of attachments", () => {
  bench(
    "buildVaultArchive",
    async () => {
      globalThis.gc?.();
      const base = process.memoryUsage().rss;
      let peak = base;
      const sample = setInterval(() => (peak = Math.max(peak, process.memoryUsage().rss)), 5);
      const started = performance.now();
      const result = await buildVaultArchive(items, {
        exportedAt: new Date(),
        includeAttachments: true,
        attachments: source,
        pause: () => new Promise((done) => setImmediate(done)),
      });
      if (!result.ok) throw new Error(result.error);
      figures.oursMs = performance.now() - started;
      peak = Math.max(peak, process.memoryUsage().rss);
      clearInterval(sample);
      figures.archiveBytes = result.blob.size;
      figures.peakAboveStart = peak - base;
    },
    { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 },
  );

  bench(
    "zip -6 -r (peer)",
    () => {
      const archive = join(root, "peer.zip");
      rmSync(archive, { force: true });
      const started = performance.now();
      const run = spawnSync("zip", ["-6", "-r", "-q", archive, "."], { cwd: files });
      if (run.status !== 0) throw new Error(String(run.stderr));
      figures.zipMs = performance.now() - started;
      figures.zipBytes = statSync(archive).size;
    },
    { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 },
  );
});

afterAll(() => {
  const mb = (bytes: number) => (bytes / 1_048_576).toFixed(1) + " MB";
  console.log(
    [
      `vault archive: ${figures.oursMs?.toFixed(0)} ms, archive ${mb(figures.archiveBytes ?? 0)}`,
      `zip -6 -r:     ${figures.zipMs?.toFixed(0)} ms, archive ${mb(figures.zipBytes ?? 0)}`,
      `time ratio (ours / zip): ${((figures.oursMs ?? 0) / (figures.zipMs ?? 1)).toFixed(2)} (target ≤ 3)`,
      `peak memory above start: ${mb(figures.peakAboveStart ?? 0)} = ${((figures.peakAboveStart ?? 0) / (figures.archiveBytes ?? 1)).toFixed(2)} × the archive (target ≤ 1.5)`,
    ].join("\n"),
  );
  rmSync(root, { recursive: true, force: true });
});
