import { describe, expect, it } from "vitest";
import { makeFolderDocId } from "../base/doc-id";
import type { NotesView } from "../notes";
import type { FolderRoot } from "../roots";
import { noteHeading } from "./note-heading";

const kRootId = "0b7c2d4e-5f60-4a1b-9c2d-3e4f5a6b7c8d";
const root: FolderRoot = {
  id: kRootId,
  path: "/home/a/Work",
  name: "Work",
  sync: false,
  state: "local",
};
const deep = makeFolderDocId(kRootId, "plans/2026/June.md");
const top = makeFolderDocId(kRootId, "Inbox.md");
const unlisted = makeFolderDocId(kRootId, "old/Gone.md");

function view(open: NotesView["open"]): NotesView {
  const record = (id: string, title: string) => ({
    id,
    title,
    markdown: "",
    createdAt: 0,
    updatedAt: 0,
    rev: 1,
  });
  return {
    notes: [record(deep, "June plans"), record(top, "Inbox"), record("local-1", "Scratch")],
    loaded: true,
    open,
    conflict: false,
    status: null,
  };
}
const rootFor = (id: string) => (id.startsWith("fr:") ? root : null);

describe("the open note's heading", () => {
  it.each([
    ["a note in sub-folders", deep, "June plans", ["Work", "plans", "2026", "June plans"]],
    ["a note at the root's top", top, "Inbox", ["Work", "Inbox"]],
    ["a browser-local note", "local-1", "Scratch", ["Scratch"]],
    ["a note without a title yet", top, "", ["Work", "Untitled"]],
  ])("crumbs of %s", (_case, id, title, crumbs) => {
    const heading = noteHeading(view({ id, kind: "note", title }), rootFor);
    expect(heading.crumbs).toEqual(crumbs);
    expect(heading.openRoot).toBe(id.startsWith("fr:") ? root : null);
  });

  it("shows Untitled with no note open, and no root before the notes are made", () => {
    expect(noteHeading(view(null), rootFor)).toMatchObject({
      openRoot: null,
      crumbs: ["Untitled"],
    });
    const early = noteHeading(view({ id: deep, kind: "note", title: "June plans" }), null);
    expect(early).toMatchObject({ openRoot: null, crumbs: ["June plans"] });
  });

  it.each([
    ["a listed note", deep, "June plans"],
    ["an unlisted folder note", unlisted, "Gone.md"],
    ["an id that is no folder note", "local-9", "local-9"],
  ])("tab title of %s", (_case, id, title) => {
    expect(noteHeading(view(null), rootFor).titleOf(id)).toBe(title);
  });
});
