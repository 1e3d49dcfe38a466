import { describe, expect, it } from "vitest";
import {
  folderDocPath,
  kInvalidFolderPathText,
  kInvalidFolderRootText,
  kOutsideFolderRootText,
  makeFolderDocId,
  parseFolderDocId,
} from "./doc-id";

const ROOT = "0f8b3c1e-6a2d-4e5f-9b7c-1d2e3f4a5b6c";
const UPPER = ROOT.toUpperCase();

describe("makeFolderDocId and parseFolderDocId", () => {
  it.each([
    { path: "a.md", valid: true },
    { path: "trips/Lisbon.md", valid: true },
    { path: "a b/ü ñ.md", valid: true },
    { path: ".orvane4/root.json", valid: true },
    { path: "..hidden/x.md", valid: true },
    { path: "a..b.md", valid: true },
    { path: "", valid: false },
    { path: "/a.md", valid: false },
    { path: "a//b.md", valid: false },
    { path: "a/", valid: false },
    { path: "./a.md", valid: false },
    { path: "a/./b.md", valid: false },
    { path: "../a.md", valid: false },
    { path: "a/../b.md", valid: false },
    { path: "a/..", valid: false },
    { path: "C:/a.md", valid: false },
    { path: "c:a.md", valid: false },
    { path: "a\\b.md", valid: false },
    { path: "a\0.md", valid: false },
  ])("path $path forms an id: $valid", ({ path, valid }) => {
    if (valid) {
      const id = makeFolderDocId(ROOT, path);
      expect(id).toBe(`fr:${ROOT}/${path}`);
      expect(parseFolderDocId(id)).toEqual({ rootId: ROOT, path });
    } else {
      expect(() => makeFolderDocId(ROOT, path)).toThrow(kInvalidFolderPathText);
      expect(parseFolderDocId(`fr:${ROOT}/${path}`)).toBeNull();
    }
  });

  it("answers the root id in lower case", () => {
    expect(makeFolderDocId(UPPER, "a.md")).toBe(`fr:${ROOT}/a.md`);
    expect(parseFolderDocId(`fr:${UPPER}/a.md`)).toEqual({ rootId: ROOT, path: "a.md" });
  });

  it.each(["", "not-a-uuid", `${ROOT}x`, ROOT.replace(/-/g, ""), `{${ROOT}}`])(
    "refuses the root id %j",
    (rootId) => {
      expect(() => makeFolderDocId(rootId, "a.md")).toThrow(kInvalidFolderRootText);
    },
  );

  it.each([
    "",
    "a.md",
    `fr:${ROOT}`,
    `fr:${ROOT}/`,
    "fr:not-a-uuid/a.md",
    `FR:${ROOT}/a.md`,
    `xfr:${ROOT}/a.md`,
  ])("answers none for %j", (id) => {
    expect(parseFolderDocId(id)).toBeNull();
  });
});

describe("folderDocPath", () => {
  it("answers the path of the root's own ids, in either case of the root id", () => {
    expect(folderDocPath(ROOT, `fr:${ROOT}/trips/a.md`)).toBe("trips/a.md");
    expect(folderDocPath(UPPER, `fr:${ROOT}/a.md`)).toBe("a.md");
  });

  it.each([`fr:1f8b3c1e-6a2d-4e5f-9b7c-1d2e3f4a5b6c/a.md`, "a.md", `fr:${ROOT}/../a.md`])(
    "refuses %j",
    (id) => {
      expect(() => folderDocPath(ROOT, id)).toThrow(kOutsideFolderRootText);
    },
  );
});
