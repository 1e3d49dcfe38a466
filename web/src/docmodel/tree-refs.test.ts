import { expect, test } from "vitest";
import { buildDocTree, stemOf, type DocTreeNode } from "./doc-tree";
import { buildVaultRefIndex, extractRefs } from "./refs";
import type { NoteRecord } from "./types";

const rec = (id: string): NoteRecord => ({
  id,
  title: id,
  markdown: "",
  createdAt: 0,
  updatedAt: 0,
  rev: 1,
});

function outline(node: DocTreeNode): unknown {
  return { [node.path || "/"]: [...node.dirs.map(outline), ...node.files.map((f) => f.id)] };
}

test("buildDocTree: folders from paths, folder note ids lose their root, locale sort", () => {
  const records = [
    "fr:r1/b/Zeta.md",
    "fr:r1/b/alpha.md",
    "plain",
    "fr:r1/a/x/y.md",
    "fr:r1/Ä.md",
    "fr:r1/B.md",
  ].map(rec);
  expect(outline(buildDocTree(records, false))).toEqual({
    "/": [
      { b: ["fr:r1/b/Zeta.md", "fr:r1/b/alpha.md"] },
      { a: [{ "a/x": ["fr:r1/a/x/y.md"] }] },
      "plain",
      "fr:r1/Ä.md",
      "fr:r1/B.md",
    ],
  });
  expect(outline(buildDocTree(records, true))).toEqual({
    "/": [
      { a: [{ "a/x": ["fr:r1/a/x/y.md"] }] },
      { b: ["fr:r1/b/alpha.md", "fr:r1/b/Zeta.md"] },
      "fr:r1/Ä.md",
      "fr:r1/B.md",
      "plain",
    ],
  });
});

test.each([
  ["notes/Plan.md", "Plan"],
  ["a/b/Read.MARKDOWN", "Read"],
  ["x.mdx", "x"],
  ["keep.txt", "keep.txt"],
  ["dir/.md", "Untitled"],
  ["", "Untitled"],
])("stemOf(%s)", (path, stem) => {
  expect(stemOf(path)).toBe(stem);
});

test("extractRefs: links and tags outside code, each once", () => {
  const refs = extractRefs(
    "See [[ Alpha ]] and [[Beta|the b]] and [[Alpha]] again [[|x]] [[\n]].\n" +
      "```\n[[InCode]] #nottag\n```\n`[[Span]]` #tag-1, (#in/paren) #ünï. x#no #a#b #ok!\n#" +
      "t".repeat(65),
  );
  expect(refs.links).toEqual([
    { target: "Alpha", alias: "Alpha" },
    { target: "Beta", alias: "the b" },
  ]);
  expect(refs.tags).toEqual(["tag-1", "in/paren", "ünï", "ok"]);
});

test("buildVaultRefIndex: names, backlinks without self links, tag index", () => {
  const index = buildVaultRefIndex([
    { path: "a.md", title: "Alpha", markdown: "[[beta]] [[Alpha]] #x" },
    { path: "dir/b.md", title: "Beta", markdown: "[[a]] [[missing]] #x #y" },
  ]);
  expect(index.outgoing.get("a.md")).toEqual([
    { target: "beta", alias: "beta" },
    { target: "Alpha", alias: "Alpha" },
  ]);
  expect(index.backlinks.get("dir/b.md")).toEqual(new Set(["a.md"]));
  expect(index.backlinks.get("a.md")).toEqual(new Set(["dir/b.md"]));
  expect(index.tags.get("dir/b.md")).toEqual(["x", "y"]);
  expect(index.tagIndex.get("x")).toEqual(new Set(["a.md", "dir/b.md"]));
});

test("a line of openers is scanned in one pass", () => {
  // Many "[[" and a closer at the end: still found, once.
  expect(extractRefs("[[".repeat(200_000) + "x]]").links).toEqual([
    { target: "[[".repeat(199_999) + "x", alias: "[[".repeat(199_999) + "x" },
  ]);
});
