#!/usr/bin/env node
// Document model benchmark: the model's own reader and writer beside markdown-it's parser, and
// toHtml beside markdown-it's renderer, on one 1 MiB note of real README and CHANGELOG files;
// then hostile inputs at one and two times their size. Prints figures and ratios; asserts nothing.
//
//   node bench/docmodel/run.mjs [--runs N]
//
// The model's TypeScript is bundled once with rolldown (from web/node_modules) into a
// temporary folder, so what runs is plain JavaScript as a page would get it.

import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const webDir = resolve(here, "../../web");
const webRequire = createRequire(join(webDir, "package.json"));
const runsArg = process.argv.indexOf("--runs");
const runs = runsArg > 0 ? Math.max(1, Number(process.argv[runsArg + 1]) || 5) : 5;

async function bundleModel() {
  const { rolldown } = await import(pathToFileURL(webRequire.resolve("rolldown")).href);
  const out = mkdtempSync(join(tmpdir(), "orvane-docmodel-bench-"));
  const bundle = await rolldown({
    input: {
      model: join(webDir, "src/docmodel/model.ts"),
      note: join(webDir, "src/docmodel/testing/bench-note.ts"),
      hostile: join(webDir, "src/docmodel/testing/hostile.ts"),
    },
    platform: "node",
    logLevel: "silent",
  });
  await bundle.write({ dir: out, format: "esm", entryFileNames: "[name].mjs" });
  await bundle.close();
  const load = (name) => import(pathToFileURL(join(out, `${name}.mjs`)).href);
  const modules = { model: await load("model"), note: await load("note"), hostile: await load("hostile") };
  rmSync(out, { recursive: true, force: true });
  return modules;
}

/** Median wall time of `runs` calls, in milliseconds, after one warm-up call. */
async function median(fn, count = runs) {
  await fn();
  const times = [];
  for (let k = 0; k < count; k++) {
    const start = process.hrtime.bigint();
    await fn();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const ms = (value) => `${value.toFixed(1).padStart(9)} ms`;
const ratio = (a, b) => `${(a / b).toFixed(2)}x`;

const { model, note: noteModule, hostile } = await bundleModel();
const MarkdownIt = (await import(pathToFileURL(webRequire.resolve("markdown-it")).href)).default;
const markdownIt = new MarkdownIt();

const note = noteModule.buildBenchNote(webDir);
const files = noteModule.benchNoteFiles(webDir).length;
console.log(`docmodel benchmark: note of ${Buffer.byteLength(note)} bytes, ${note.split("\n").length} lines (from ${files} README/CHANGELOG files); median of ${runs} runs`);
console.log(`node ${process.version}, markdown-it ${webRequire("markdown-it/package.json").version}`);

const doc = model.fromMarkdown(note);
const read = await median(() => model.fromMarkdown(note));
const write = await median(() => model.toMarkdown(doc));
const mdParse = await median(() => markdownIt.parse(note, {}));
console.log("\nreader and writer against markdown-it parse (tokens, no rendering)");
console.log(`  fromMarkdown         ${ms(read)}   ${ratio(read, mdParse)} of markdown-it parse (target: within 1.5x)`);
console.log(`  toMarkdown           ${ms(write)}   ${ratio(write, mdParse)} of markdown-it parse (target: no slower)`);
console.log(`  markdown-it parse    ${ms(mdParse)}`);

const htmlRuns = Math.min(runs, 3);
const html = await median(() => model.toHtml(note), htmlRuns);
const mdRender = await median(() => markdownIt.render(note), htmlRuns);
console.log(`\nHTML (median of ${htmlRuns})`);
console.log(`  toHtml (unified)     ${ms(html)}   ${ratio(html, mdRender)} of markdown-it render`);
console.log(`  markdown-it render   ${ms(mdRender)}`);

console.log("\nhostile inputs: read and write, at 1x and 2x size (target: each under 500 ms; 2x at most 2.5x as long)");
for (const [name, make] of Object.entries(hostile.kHostileInputs)) {
  const one = make(1);
  const two = make(2);
  const read1 = await median(() => model.fromMarkdown(one), 3);
  const read2 = await median(() => model.fromMarkdown(two), 3);
  const doc1 = model.fromMarkdown(one);
  const doc2 = model.fromMarkdown(two);
  const write1 = await median(() => model.toMarkdown(doc1), 3);
  const write2 = await median(() => model.toMarkdown(doc2), 3);
  const size = `${(one.length / 1024).toFixed(0)} KiB`.padStart(9);
  console.log(
    `  ${name.padEnd(20)} ${size}  read ${ms(read1)} (2x ${ratio(read2, read1)})   write ${ms(write1)} (2x ${ratio(write2, write1)})`,
  );
}
