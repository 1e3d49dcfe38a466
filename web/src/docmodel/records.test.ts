import { describe, expect, test } from "vitest";
import { makeIdGenerator, mergeDocs, newDoc, touchDoc } from "./records";
import { deriveTitle } from "./title";
import type { NoteRecord } from "./types";

describe("deriveTitle", () => {
  const emoji = "\u{1F600}"; // two UTF-16 units
  test.each([
    ["empty text", "", "Untitled"],
    [
      "only front matter with a quoted title",
      '---\ntitle: "Trip plan"\ndate: 1\n---\n',
      "Trip plan",
    ],
    ["single quotes too", "---\ntitle:   'x y'  \n---", "x y"],
    [
      "a body line wins over the front matter",
      "---\ntitle: FM\n---\n\n## *Real* `title`\n",
      "Real title",
    ],
    ["front matter without a closing line is body", "---\ntitle: FM\n", "title: FM"],
    ["rules are skipped, markers stripped", "***\n- - -\n> 1. - # ~~Deep~~ _one_", "Deep one"],
    ["first line of 100 letters gives 80", "x".repeat(100), "x".repeat(80)],
    ["emoji across units 79-80 ends before it", "a".repeat(79) + emoji + "tail", "a".repeat(79)],
    ["emoji at units 78-79 is kept whole", "a".repeat(78) + emoji + "tail", "a".repeat(78) + emoji],
    ["only markers and blank lines", "\n>  \n-  \n", "Untitled"],
  ])("%s", (_name, markdown, title) => {
    expect(deriveTitle(markdown)).toBe(title);
  });

  test("a cut never leaves a lone surrogate", () => {
    for (let k = 70; k < 90; k++) {
      const title = deriveTitle("b".repeat(k) + "\u{1F680}".repeat(20));
      expect(title.length).toBeLessThanOrEqual(80);
      expect(encodeURIComponent(title)).toBeTypeOf("string"); // throws on a lone surrogate
    }
  });
});

describe("records", () => {
  test("newDoc and touchDoc", () => {
    const doc = newDoc("# Hello\nbody", 1000);
    expect(doc).toMatchObject({
      title: "Hello",
      markdown: "# Hello\nbody",
      createdAt: 1000,
      updatedAt: 1000,
      rev: 1,
    });
    expect(doc.id).not.toBe(newDoc("", 1000).id);
    expect(newDoc()).toMatchObject({ title: "Untitled", markdown: "", rev: 1 });

    const renamed = touchDoc(doc, { title: "Kept", locked: true }, 2000);
    expect(renamed).toMatchObject({
      title: "Kept",
      markdown: doc.markdown,
      locked: true,
      updatedAt: 2000,
      rev: 2,
      createdAt: 1000,
    });
    const edited = touchDoc(renamed, { markdown: "New first line", rev: 99 }, 3000);
    expect(edited).toMatchObject({ title: "New first line", rev: 3, updatedAt: 3000 });
    expect(doc.rev).toBe(1); // the old record is left alone
  });

  const rec = (id: string, fields: Partial<NoteRecord>): NoteRecord => ({
    id,
    title: id,
    markdown: "",
    createdAt: 0,
    updatedAt: 0,
    rev: 1,
    ...fields,
  });

  test.each([
    ["later updatedAt wins", { updatedAt: 5 }, { updatedAt: 6, rev: 1 }, "remote"],
    [
      "earlier updatedAt loses even with a higher rev",
      { updatedAt: 6 },
      { updatedAt: 5, rev: 9 },
      "local",
    ],
    ["same time: higher rev wins", { rev: 2 }, { rev: 3 }, "remote"],
    ["same time and rev: greater markdown wins", { markdown: "b" }, { markdown: "a" }, "local"],
    [
      "same time and rev: greater markdown wins (remote)",
      { markdown: "a" },
      { markdown: "b" },
      "remote",
    ],
    ["all equal: a remote deletion wins", {}, { deleted: true }, "remote"],
    ["all equal: a remote undeletion does not", { deleted: true }, {}, "local"],
    ["all equal and both deleted: local stays", { deleted: true }, { deleted: true }, "local"],
  ])("mergeDocs: %s", (_name, local, remote, winner) => {
    const mine = rec("n", { ...local, title: "local" });
    const theirs = rec("n", { ...remote, title: "remote" });
    const merged = mergeDocs([mine], [theirs]);
    expect(merged).toHaveLength(1);
    expect(merged[0]!.title).toBe(winner);
  });

  test("mergeDocs takes remote-only records and sorts newest first", () => {
    const merged = mergeDocs(
      [rec("a", { updatedAt: 2 }), rec("b", { updatedAt: 9 })],
      [rec("c", { updatedAt: 5 })],
    );
    expect(merged.map((r) => r.id)).toEqual(["b", "c", "a"]);
  });

  test("genId without randomUUID: time, counter modulo 4096, four random characters", () => {
    const make = makeIdGenerator({ getRandomValues: (a) => a }, () => 36 ** 3);
    const ids = Array.from({ length: 4098 }, make);
    expect(ids[0]).toBe("1000-0000000");
    expect(ids[1]).toBe("1000-0010000");
    expect(ids[4095]).toBe("1000-35r0000");
    expect(ids[4096]).toBe(ids[0]);
    expect(makeIdGenerator({ randomUUID: () => "u-1" })()).toBe("u-1");
    expect(makeIdGenerator(undefined)()).toMatch(/^[0-9a-z]+-[0-9a-z]{3}[0-9a-z]{4}$/);
  });
});
