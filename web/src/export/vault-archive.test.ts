import { describe, expect, it } from "vitest";
import type { Block } from "../docmodel";
import type { AttachmentSource, ExportItem } from "./sources";
import { archiveName, buildVaultArchive, extractTags } from "./vault-archive";
import { readBack } from "./zip-readback";

const text = (value: string, styles?: { code?: boolean }) => ({
  type: "text" as const,
  text: value,
  ...(styles ? { styles } : {}),
});
const para = (...content: Block["content"] & object): Block => ({
  id: "p",
  type: "paragraph",
  content,
});
const item = (
  id: string,
  title: string,
  folder: string[],
  blocks: Block[],
  times = { createdAt: 1_700_000_000_000, updatedAt: 1_700_000_100_000 },
): ExportItem => ({
  id,
  title,
  folder,
  doc: { version: 1, blocks },
  ...times,
});

const exportedAt = new Date(2026, 2, 4, 23, 30); // local time; the archive name takes the local date

function source(
  files: Record<string, { name: string; size: number } | "unreadable">,
): AttachmentSource & { asked: string[] } {
  const asked: string[] = [];
  return {
    asked,
    async fetch(id) {
      asked.push(id);
      const file = files[id];
      if (!file || file === "unreadable") return { ok: false, error: "404" };
      return { ok: true, name: file.name, bytes: new Uint8Array(file.size).fill(7) };
    },
  };
}

describe("the vault archive", () => {
  it("holds the notes with front matter, links, attachments and the manifest, in order", async () => {
    const items = [
      item(
        "n1",
        "Plan",
        ["Work", "Q1 / Goals"],
        [
          para(
            text("See "),
            { type: "mention", kind: "note", id: "n2", label: "Ideas" },
            text(" and "),
            { type: "mention", kind: "note", id: "n2", label: "other | name" },
          ),
          para(
            text("Gone: "),
            { type: "mention", kind: "note", id: "nope", label: "Old]note" },
            text(" obj "),
            { type: "mention", kind: "object", id: "o1", label: "Acme" },
          ),
          para(text("#todo #Work/sub (#x1 #123 a#b `#code` "), text("#incode", { code: true })),
          { id: "c", type: "codeBlock", content: [text("#notatag")] },
          { id: "i", type: "image", props: { attachmentId: "a1", name: "photo (1).png" } },
          {
            id: "l",
            type: "bulletListItem",
            content: [text("#TODO again")],
            children: [
              { id: "f", type: "file", props: { attachmentId: "a2", name: "my#doc?.pdf" } },
            ],
          },
          { id: "m", type: "file", props: { attachmentId: "a3", name: "lost.bin" } },
        ],
      ),
      item(
        "n2",
        "Ideas",
        [],
        [para(text("@"), { type: "mention", kind: "date", id: "2026-03-01", label: "March 1" })],
        { createdAt: 0, updatedAt: Number.NaN },
      ),
      item("n1", "Plan again", [], []),
    ];
    const attachments = source({
      a1: { name: "photo (1).png", size: 3 },
      a2: { name: "my#doc?.pdf", size: 5 },
      a3: "unreadable",
    });
    const labels: string[] = [];
    const result = await buildVaultArchive(items, {
      exportedAt,
      includeAttachments: true,
      attachments,
      onProgress: (label) => labels.push(label),
    });
    if (!result.ok) throw new Error(result.error);
    expect(result.name).toBe("orvane-vault-20260304.zip");
    expect(labels).toEqual([
      "Fetching attachments 1/3",
      "Fetching attachments 2/3",
      "Fetching attachments 3/3",
    ]);
    const entries = await readBack(result.blob);
    expect(entries.map((e) => e.name)).toEqual([
      "attachments/photo-(1).png",
      "attachments/my#doc.pdf",
      "Work/Q1-Goals/Plan.md",
      "Ideas.md",
      "manifest.json",
    ]);
    expect(entries.every((e) => e.deflated)).toBe(true);
    expect(entries.map((e) => e.size).slice(0, 2)).toEqual([3, 5]);

    const plan = entries[2]!.text;
    expect(plan.split("\n").slice(0, 8)).toEqual([
      "---",
      'id: "n1"',
      'title: "Plan"',
      "created: 2023-11-14T22:13:20.000Z",
      "updated: 2023-11-14T22:15:00.000Z",
      'tags: ["todo", "Work/sub", "x1"]',
      'orvane.folder: ["Work", "Q1 / Goals"]',
      "---",
    ]);
    expect(plan).toContain("See [[Ideas]] and [[Ideas|other \\| name]]");
    expect(plan).toContain("Gone: Old\\]note obj Acme");
    expect(plan).toContain("](../../attachments/photo-%281%29.png)");
    expect(plan).toContain("](../../attachments/my%23doc.pdf)");
    expect(plan).toContain("(attachment://a3)");

    const ideas = entries[3]!.text;
    expect(ideas).toContain(
      `created: ${exportedAt.toISOString()}\nupdated: ${exportedAt.toISOString()}\n---\n`,
    );
    expect(ideas).not.toContain("orvane.folder");
    expect(ideas).toContain("@2026-03-01");

    const manifest = JSON.parse(entries[4]!.text);
    expect(entries[4]!.text.endsWith("}\n")).toBe(true);
    expect(manifest).toMatchObject({
      schema: "orvane.vault",
      schemaVersion: 1,
      exportedAt: exportedAt.toISOString(),
      attachments: [
        { id: "a1", path: "attachments/photo-(1).png" },
        { id: "a2", path: "attachments/my#doc.pdf" },
      ],
      files: [
        "Work/Q1-Goals/Plan.md",
        "Ideas.md",
        "attachments/photo-(1).png",
        "attachments/my#doc.pdf",
      ],
      counts: {
        notes: 2,
        attachments: 2,
        unresolvedNoteLinks: 1,
        objectMentions: 1,
        missingAttachments: 1,
      },
    });
    expect(manifest.notes[0]).toEqual({
      id: "n1",
      path: "Work/Q1-Goals/Plan.md",
      title: "Plan",
      created: "2023-11-14T22:13:20.000Z",
      updated: "2023-11-14T22:15:00.000Z",
      folder: ["Work", "Q1 / Goals"],
    });
    expect(result.warnings).toEqual([
      "1 attachment(s) could not be read and were skipped.",
      "1 duplicate note id(s) were skipped.",
      "1 note link(s) pointed at notes outside this export — they were kept as plain text.",
      "1 object mention(s) have no vault equivalent — they were kept as plain text.",
      "1 attachment(s) could not be read — their links keep the attachment:// scheme.",
    ]);
    expect(result.done).toBe("Saved 2 notes and 2 attachment(s) as an Obsidian vault (zip).");
  });

  it("skips what would pass the budget, counting the bytes that arrived", async () => {
    const blocks = ["a", "b", "c"].map((id) => ({
      id,
      type: "file",
      props: { attachmentId: id, name: `${id}.dat` },
    }));
    const attachments = source({
      a: { name: "a.dat", size: 600 },
      b: { name: "b.dat", size: 500 },
      c: { name: "c.dat", size: 400 },
    });
    const result = await buildVaultArchive([item("n", "N", [], blocks)], {
      exportedAt,
      includeAttachments: true,
      attachments,
      budgetBytes: 1000,
    });
    if (!result.ok) throw new Error(result.error);
    expect((await readBack(result.blob)).map((e) => e.name)).toEqual([
      "attachments/a.dat",
      "attachments/c.dat",
      "N.md",
      "manifest.json",
    ]);
    expect(result.warnings[0]).toBe(
      "1 attachment(s) (0.0 MB) skipped — over the 1 GiB export budget.",
    );
    expect(result.manifest.counts.missingAttachments).toBe(1);
  });

  it("without attachments keeps their links and says so", async () => {
    const blocks: Block[] = [
      { id: "i", type: "image", props: { attachmentId: "a1" } },
      { id: "j", type: "image", props: { attachmentId: "a1" } },
    ];
    const result = await buildVaultArchive([item("n", "", [], blocks)], {
      exportedAt,
      includeAttachments: false,
    });
    if (!result.ok) throw new Error(result.error);
    const entries = await readBack(result.blob);
    expect(entries.map((e) => e.name)).toEqual(["Untitled.md", "manifest.json"]);
    expect(entries[0]!.text.match(/attachment:\/\/a1/g)).toHaveLength(2);
    expect(result.warnings).toEqual([
      "Attachments were not included — 2 link(s) keep the attachment:// scheme and will not open outside Orvane.",
    ]);
    expect(result.done).toBe("Saved 1 note as an Obsidian vault (zip).");
  });

  it("names same-title notes apart, and fails on a path two files claim", async () => {
    const same = await buildVaultArchive(
      [
        item("abcdefghij", "CON", ["A"], []),
        item("zyxwvutsr", "con", ["A"], []),
        item("q", "Plan [draft]", [], []),
      ],
      {
        exportedAt,
        includeAttachments: false,
      },
    );
    if (!same.ok) throw new Error(same.error);
    expect(same.manifest.files).toEqual(["A/CON-.md", "A/con--zyxwvu.md", "Plan-draft.md"]);

    const clash = await buildVaultArchive(
      [
        item(
          "n",
          "x",
          ["attachments"],
          [{ id: "f", type: "file", props: { attachmentId: "a", name: "x.md" } }],
        ),
      ],
      {
        exportedAt,
        includeAttachments: true,
        attachments: source({ a: { name: "x.md", size: 1 } }),
      },
    );
    expect(clash).toEqual({
      ok: false,
      error: "vault produced a duplicate path: attachments/x.md",
    });
  });
});

describe("tags and names", () => {
  it("takes tags from prose only, once each", () => {
    expect(
      extractTags({
        version: 1,
        blocks: [
          {
            id: "1",
            type: "paragraph",
            content: [{ type: "text", text: "#a #A (#b-c) x#d #12 #1x #_ #é" }],
          },
          { id: "2", type: "math", content: [{ type: "text", text: "#m" }] },
          {
            id: "3",
            type: "quote",
            content: [{ type: "link", href: "#h", content: [{ type: "text", text: "#linked" }] }],
          },
        ],
      }),
    ).toEqual(["a", "b-c", "1x", "_", "é", "linked"]);
  });

  it("names the archive by the local date", () => {
    expect(archiveName(new Date(2026, 0, 9, 0, 5))).toBe("orvane-vault-20260109.zip");
  });
});
