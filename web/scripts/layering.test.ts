// The layering rule of .dependency-cruiser.cjs over a small tree: the tree as it should be
// passes, and one wrong import added to it fails the check, named in its output.

import { execFile } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { promisify } from "node:util";
import { afterEach, describe, expect, it } from "vitest";

const web = resolve(__dirname, "..");
const run = promisify(execFile);

/** A few folders of each layer, every import pointing down and through the index files. */
const kSoundTree: Record<string, string> = {
  "tsconfig.json": "{}",
  "src/base/words.ts": 'export const kWord = "word";',
  "src/native/invoke.ts":
    'import { kWord } from "../base/words";\nexport const invoke = () => kWord;',
  "src/native/index.ts": 'export { invoke } from "./invoke";',
  "src/native/testing/fake.ts": 'export const fake = () => "fake";',
  "src/native/invoke.test.ts": 'import { invoke } from "./invoke";\nexport const seen = invoke();',
  "src/roots/list.ts": 'import { invoke } from "../native";\nexport const list = () => [invoke()];',
  "src/roots/index.ts": 'export { list } from "./list";',
  "src/roots/list.test.ts":
    'import { fake } from "../native/testing/fake";\nimport { list } from "./list";\nexport const seen = [fake(), list()];',
  "src/notes/open.ts": 'import { list } from "../roots";\nexport const open = () => list();',
  "src/notes/index.ts": 'export { open } from "./open";',
  "src/editor/keys.ts": 'import { open } from "../notes";\nexport const keys = () => open();',
  "src/export/save.ts": 'import { kWord } from "../base/words";\nexport const save = () => kWord;',
  "components/Pane.tsx": 'import { open } from "@/src/notes";\nexport const Pane = open;',
};

let roots: string[] = [];
afterEach(() => {
  for (const root of roots) rmSync(root, { recursive: true, force: true });
  roots = [];
});

function tree(extra: Record<string, string>): string {
  const root = mkdtempSync(join(tmpdir(), "layering-"));
  roots.push(root);
  const files = { ...kSoundTree, ...extra };
  files["tsconfig.json"] = JSON.stringify({ compilerOptions: { paths: { "@/*": ["./*"] } } });
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), `${text}\n`);
  }
  return root;
}

/** The check's exit code and report over a tree. */
async function check(root: string): Promise<{ code: number; output: string }> {
  const args = [
    join(web, "node_modules/.bin/depcruise"),
    "--config",
    join(web, ".dependency-cruiser.cjs"),
    "--output-type",
    "err",
    "src",
    "components",
  ];
  try {
    const { stdout, stderr } = await run(process.execPath, args, { cwd: root });
    return { code: 0, output: stdout + stderr };
  } catch (failure) {
    const { code, stdout, stderr } = failure as { code: number; stdout: string; stderr: string };
    return { code, output: stdout + stderr };
  }
}

describe("the layering rule", () => {
  it("passes a tree whose imports all point down and through the index files", async () => {
    const result = await check(tree({}));
    expect(result.output).not.toMatch(/error/);
    expect(result.code).toBe(0);
  });

  // One tree holds every wrong import: each is named, and nothing else is.
  const kWrongImports = [
    {
      wrong: "an import back up",
      rule: "no-import-up",
      file: "src/native/late.ts",
      text: 'import { open } from "../notes";\nexport const late = open;',
      target: "src/notes/index.ts",
    },
    {
      wrong: "an import of the floor's own neighbour",
      rule: "no-import-up",
      file: "src/base/late.ts",
      text: 'import { invoke } from "../native";\nexport const late = invoke;',
      target: "src/native/index.ts",
    },
    {
      wrong: "an import sideways within a layer",
      rule: "no-import-up",
      file: "src/export/late.ts",
      text: 'import { keys } from "../editor/keys";\nexport const late = keys;',
      target: "src/editor/keys.ts",
    },
    {
      wrong: "an import around an index.ts",
      rule: "no-import-around-index",
      file: "src/notes/late.ts",
      text: 'import { invoke } from "../native/invoke";\nexport const late = invoke;',
      target: "src/native/invoke.ts",
    },
    {
      wrong: "a type-only import around an index.ts",
      rule: "no-import-around-index",
      file: "src/editor/late.ts",
      text: 'import type { open } from "../notes/open";\nexport type Late = typeof open;',
      target: "src/notes/open.ts",
    },
    {
      wrong: "a page's import around an index.ts",
      rule: "no-import-around-index",
      file: "components/Late.tsx",
      text: 'import { list } from "@/src/roots/list";\nexport const Late = list;',
      target: "src/roots/list.ts",
    },
    {
      wrong: "a test's import of another folder's inner file",
      rule: "no-import-around-index",
      file: "src/notes/late.test.ts",
      text: 'import { invoke } from "../native/invoke";\nexport const late = invoke;',
      target: "src/native/invoke.ts",
    },
    {
      wrong: "a folder without a layer",
      rule: "no-unplaced-folder",
      file: "src/stray/late.ts",
      text: 'import { kWord } from "../base/words";\nexport const late = kWord;',
      target: "src/base/words.ts",
    },
    {
      wrong: "src importing a page",
      rule: "no-import-of-pages",
      file: "src/layout/late.ts",
      text: 'import { Pane } from "../../components/Pane";\nexport const late = Pane;',
      target: "components/Pane.tsx",
    },
  ];

  it("fails a tree with wrong imports, naming each", async () => {
    const result = await check(
      tree(Object.fromEntries(kWrongImports.map(({ file, text }) => [file, text]))),
    );
    expect(result.code).not.toBe(0);
    for (const { rule, file, target } of kWrongImports)
      expect(result.output).toContain(`${rule}: ${file} → ${target}`);
    expect(result.output).toContain(`x ${kWrongImports.length} dependency violations`);
  });
});
