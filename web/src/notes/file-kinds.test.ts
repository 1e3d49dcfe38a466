import { describe, expect, it } from "vitest";
import { fileExtension, fileKind, isTextFile } from "./file-kinds";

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
