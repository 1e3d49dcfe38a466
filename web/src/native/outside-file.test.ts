import { describe, expect, it } from "vitest";
import { kNotOpenableAsTextText, openOutsideFile } from "./outside-file";
import { fakeHost } from "./testing/fake-host";

/** `canonical` maps each folder the native side knows to its canonical path. */
function setup(canonical: Record<string, string>, host = fakeHost()) {
  const asked: string[] = [];
  const messages: string[] = [];
  const vault = {
    vaultCanonicalPath: async (folder: string) => {
      asked.push(folder);
      const path = canonical[folder];
      if (path === undefined) throw `canonicalize failed: No such file or directory (os error 2)`;
      return { path, comparisonKey: path };
    },
  };
  const open = (path: string) =>
    openOutsideFile(path, { host, vault, messagePrompt: async (text) => void messages.push(text) });
  return { asked, host, messages, open };
}

describe("openOutsideFile", () => {
  it("opens a note in the root that holds its folder", async () => {
    const host = fakeHost({
      rootList: [
        { id: "r1", path: "/home/ada/work" },
        { id: "r2", path: "/home/ada/notes" },
      ],
    });
    const { open, messages, asked } = setup({ "/home/ada/notes/sub": "/home/ada/notes/sub" }, host);
    await open("/home/ada/notes/sub/Plan.md");
    expect(messages).toEqual([]);
    expect(asked).toEqual(["/home/ada/notes/sub"]);
    expect(host.actions).toEqual([
      "leave? yes",
      "selectRoot r2",
      "openWhenListed fr:r2/sub/Plan.md",
      "loadIntoNoteList r2 sub/Plan.md fr:r2/sub/Plan.md",
      "closeSidebar",
    ]);
  });

  it("asks for the canonical folder and matches roots on it, with a root kept in \\ form", async () => {
    const host = fakeHost({ rootList: [{ id: "r1", path: "C:\\Users\\ada\\notes" }] });
    const { open } = setup({ "C:/Users/ada/notes": "C:/Users/ada/notes" }, host);
    await open("C:\\Users\\ada\\notes\\Plan.md");
    expect(host.actions).toContain("loadIntoNoteList r1 Plan.md fr:r1/Plan.md");
  });

  it("finds the root through the folder's canonical path, not the path as handed over", async () => {
    const host = fakeHost({ rootList: [{ id: "r1", path: "/home/ada/real" }] });
    const { open } = setup({ "/home/ada/link": "/home/ada/real/notes" }, host);
    await open("/home/ada/link/a.md");
    expect(host.actions).toContain("loadIntoNoteList r1 notes/a.md fr:r1/notes/a.md");
  });

  it("does not take a root whose path is only a text prefix of the folder", async () => {
    const host = fakeHost({ rootList: [{ id: "r1", path: "/home/ada/notes" }] });
    const { open } = setup({ "/home/ada/notes2": "/home/ada/notes2" }, host);
    await open("/home/ada/notes2/a.md");
    expect(host.actions).toEqual([
      "leave? yes",
      "addFolder /home/ada/notes2",
      "selectRoot root-2",
      "openWhenListed fr:root-2/a.md",
      "loadIntoNoteList root-2 a.md fr:root-2/a.md",
      "closeSidebar",
    ]);
  });

  it("opens a PDF in the PDF viewer", async () => {
    const host = fakeHost({ rootList: [{ id: "r1", path: "/docs" }] });
    const { open } = setup({ "/docs": "/docs" }, host);
    await open("/docs/Paper.PDF");
    expect(host.actions).toContain("openPdf r1 Paper.PDF fr:r1/Paper.PDF");
    expect(host.actions.some((a) => a.startsWith("loadIntoNoteList"))).toBe(false);
  });

  it.each(["/proj/Makefile", "/proj/LICENSE", "/proj/notes.markdown", "/proj/main.py"])(
    "opens the text file %s",
    async (path) => {
      const { open, host, messages } = setup({ "/proj": "/proj" });
      await open(path);
      expect(messages).toEqual([]);
      expect(host.actions).toContain("closeSidebar");
    },
  );

  it.each(["/pics/photo.png", "/proj/archive.tar.gz"])(
    "refuses %s with a message, stopping without an error",
    async (path) => {
      const { open, host, messages, asked } = setup({});
      await expect(open(path)).resolves.toBeUndefined();
      expect(messages).toEqual([kNotOpenableAsTextText]);
      expect(host.actions).toEqual([]);
      expect(asked).toEqual([]);
    },
  );

  it("does nothing for a path without a folder", async () => {
    const { open, host, messages, asked } = setup({});
    await expect(open("Plan.md")).resolves.toBeUndefined();
    expect([...host.actions, ...messages, ...asked]).toEqual([]);
  });

  it("stops when the user stays on the unsaved note", async () => {
    const { open, host, asked } = setup({ "/v": "/v" }, fakeHost({ leaveAllowed: false }));
    await expect(open("/v/a.md")).resolves.toBeUndefined();
    expect(host.actions).toEqual(["leave? no"]);
    expect(asked).toEqual([]);
  });

  it("fails when the folder cannot be resolved or connected", async () => {
    await expect(setup({}).open("/gone/a.md")).rejects.toMatch(/os error 2/);
    const { open, host } = setup(
      { "/v": "/v" },
      fakeHost({ addFolderFails: "Folder already connected" }),
    );
    await expect(open("/v/a.md")).rejects.toThrow("Folder already connected");
    expect(host.actions).toEqual(["leave? yes", "addFolder /v"]);
  });
});
