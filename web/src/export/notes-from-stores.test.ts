import { describe, expect, it } from "vitest";
import { exportNoteStore } from "./notes-from-stores";
import { kFolderA, noteWorld, storeOf } from "../notes/testing/world";

describe("the export dialog's notes over a folder", () => {
  it("reads every note's text, leaves other files out, and names each note's folders", async () => {
    const world = noteWorld({}, { memoryTimes: true });
    world.disk.addFolder(kFolderA, {
      "a.md": "# A\n",
      "trips/2024/b.md": "B text",
      "paper.pdf": "%PDF",
      "c.json": "{}",
    });
    const store = storeOf(world);
    const exported = exportNoteStore(() => store);
    const notes = await exported.listNotes();
    expect(
      notes.map((note) => [note.id.slice(note.id.indexOf("/") + 1), note.markdown]).sort(),
    ).toEqual([
      ["a.md", "# A\n"],
      ["trips/2024/b.md", "B text"],
    ]);
    const b = notes.find((note) => note.id.endsWith("/trips/2024/b.md"))!;
    expect(exported.folderOf(b.id)).toEqual(["trips", "2024"]);
    expect(exported.folderOf(notes.find((note) => note.id.endsWith("/a.md"))!.id)).toEqual([]);
    expect(exported.folderOf("local-note-id")).toEqual([]);
  });
});
