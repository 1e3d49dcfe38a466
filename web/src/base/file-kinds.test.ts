import { describe, expect, it } from "vitest";
import {
  fileExtension,
  fileKind,
  isDataFile,
  isNoteFile,
  isTextFile,
  isTextNotNote,
} from "./file-kinds";

describe("file kinds", () => {
  it.each([
    ["notes/Idea.md", "md", "note"],
    ["Idea.MARKDOWN", "markdown", "note"],
    ["todo.txt", "txt", "note"],
    ["data/config.json", "json", "data"],
    ["table.CSV", "csv", "data"],
    ["paper.PDF", "pdf", "pdf"],
    [".gitignore", "gitignore", "code"],
    ["Makefile", "", "code"],
    ["sub\\LICENSE", "", "code"],
    ["main.rs", "rs", "code"],
    ["archive.tar.gz", "gz", "external"],
    ["photo.png", "png", "external"],
    ["README.", "", "external"],
    ["noext", "", "external"],
  ] as const)("%s: extension %o, kind %s", (path, extension, kind) => {
    expect(fileExtension(path)).toBe(extension);
    expect(fileKind(path)).toBe(kind);
  });

  it("counts every note, data and code file as text, and no PDF or image", () => {
    expect(["a.md", "a.json", "Dockerfile", "a.svg"].every(isTextFile)).toBe(true);
    expect(["a.pdf", "a.png", "a.docx"].some(isTextFile)).toBe(false);
  });
});

describe("note, data and text-not-note tests", () => {
  it.each([
    ["a.md", true, false, false],
    ["a.TXT", true, false, false],
    ["a.json", false, true, true],
    ["a.ts", false, false, true],
    ["Makefile", false, false, false],
    ["a.pdf", false, false, false],
  ])("%s", (path, note, data, textNotNote) => {
    expect([isNoteFile(path), isDataFile(path), isTextNotNote(path)]).toEqual([
      note,
      data,
      textNotNote,
    ]);
  });
});
