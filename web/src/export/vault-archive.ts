// The vault archive: one zip that another Markdown application opens as a vault. Each note is a
// Markdown file with front matter under its folders, note mentions become [[wiki links]] by file
// name, attachments sit under attachments/ with relative links, and manifest.json lists it all.
// The archive is only written here, never read back. Attachments are fetched first (links need
// their names) and written into the zip as they arrive, so the archive holds them before the
// notes; the manifest lists the notes first.

import {
  escapeWikiText,
  toMarkdown,
  type Block,
  type BlockDocument,
  type InlineNode,
  type MentionNode,
} from "../docmodel";
import { isValidDate } from "./block-html";
import { slug, UniqueNames, wellFormed } from "./names";
import type { AttachmentSource, ExportItem } from "./sources";
import { ZipWriter } from "./zip-bundle";

export const kAttachmentBudgetBytes = 1_073_741_824;

export const kVaultTexts = {
  untitled: "Untitled",
  fetching: (i: number, n: number) => `Fetching attachments ${i}/${n}`,
  overBudget: (n: number, mb: string) =>
    `${n} attachment(s) (${mb} MB) skipped — over the 1 GiB export budget.`,
  unreadable: (n: number) => `${n} attachment(s) could not be read and were skipped.`,
  duplicateIds: (n: number) => `${n} duplicate note id(s) were skipped.`,
  unresolved: (n: number) =>
    `${n} note link(s) pointed at notes outside this export — they were kept as plain text.`,
  objectMentions: (n: number) =>
    `${n} object mention(s) have no vault equivalent — they were kept as plain text.`,
  missing: (n: number) =>
    `${n} attachment(s) could not be read — their links keep the attachment:// scheme.`,
  notIncluded: (n: number) =>
    `Attachments were not included — ${n} link(s) keep the attachment:// scheme and will not open outside Orvane.`,
  duplicatePath: (path: string) => `vault produced a duplicate path: ${path}`,
  done: (notes: number, attachments: number) =>
    `Saved ${notes} ${notes === 1 ? "note" : "notes"}${attachments > 0 ? ` and ${attachments} attachment(s)` : ""} as an Obsidian vault (zip).`,
} as const;

const kMediaTypes = new Set(["image", "file", "video", "audio"]);
const kLinkUnsafe = /[#^[\]|]/g;
const kTag = /(?<=^|[\s(])#([\p{L}\p{N}_/-]+)/gu;

export interface VaultArchiveOptions {
  exportedAt: Date;
  includeAttachments: boolean;
  attachments?: AttachmentSource | null;
  budgetBytes?: number;
  onProgress?(label: string, done: number, total: number): void;
  /** Runs between steps so a page can repaint. */
  pause?: () => Promise<void>;
}

export interface VaultManifest {
  schema: "orvane.vault";
  schemaVersion: 1;
  exportedAt: string;
  notes: {
    id: string;
    path: string;
    title: string;
    created: string;
    updated: string;
    folder: string[];
  }[];
  attachments: { id: string; path: string }[];
  files: string[];
  counts: {
    notes: number;
    attachments: number;
    unresolvedNoteLinks: number;
    objectMentions: number;
    missingAttachments: number;
  };
}

export type VaultArchiveResult =
  | {
      ok: true;
      name: string;
      blob: Blob;
      manifest: VaultManifest;
      warnings: string[];
      done: string;
    }
  | { ok: false; error: string };

function* walkBlocks(blocks: readonly Block[] | undefined): Generator<Block> {
  const stack: Block[] = [...(blocks ?? [])].reverse();
  while (stack.length > 0) {
    const block = stack.pop()!;
    if (!block || typeof block !== "object") continue;
    yield block;
    if (Array.isArray(block.children))
      for (let k = block.children.length - 1; k >= 0; k--) stack.push(block.children[k]!);
  }
}

/** Every distinct attachment id of the media blocks, nested ones too, in order of appearance. */
export function attachmentIds(items: readonly ExportItem[]): string[] {
  const seen = new Set<string>();
  for (const item of items) {
    for (const block of walkBlocks(item.doc?.blocks)) {
      const id = block.props?.attachmentId;
      if (kMediaTypes.has(block.type) && typeof id === "string" && id !== "") seen.add(id);
    }
  }
  return [...seen];
}

function proseOf(nodes: readonly InlineNode[] | undefined): string {
  let out = "";
  for (const node of nodes ?? []) {
    if (node?.type === "text") out += node.styles?.code ? " " : String(node.text ?? "");
    else if (node?.type === "link") out += proseOf(node.content);
    else out += " ";
  }
  return out;
}

/** "#tag" words of the note's prose (never of code), each once, case-insensitively. */
export function extractTags(doc: BlockDocument): string[] {
  const tags = new Map<string, string>();
  for (const block of walkBlocks(doc?.blocks)) {
    if (block.type === "codeBlock" || block.type === "math") continue;
    for (const match of proseOf(block.content).matchAll(kTag)) {
      const tag = match[1]!;
      if (/^\p{N}+$/u.test(tag)) continue;
      const key = tag.toLowerCase();
      if (!tags.has(key)) tags.set(key, tag);
    }
  }
  return [...tags.values()];
}

function isoTime(ms: number, fallback: Date): string {
  if (typeof ms === "number" && Number.isFinite(ms) && ms > 0) {
    const date = new Date(ms);
    if (Number.isFinite(date.getTime())) return date.toISOString();
  }
  return fallback.toISOString();
}

export function archiveName(at: Date): string {
  const pad = (n: number, width = 2) => String(n).padStart(width, "0");
  return `orvane-vault-${pad(at.getFullYear(), 4)}${pad(at.getMonth() + 1)}${pad(at.getDate())}.zip`;
}

/** A relative link for Markdown: percent-encoded, with the characters links end at too. */
export function encodeLink(path: string): string {
  return encodeURI(wellFormed(path)).replace(
    /[()#?]/g,
    (c) => "%" + c.charCodeAt(0).toString(16).toUpperCase(),
  );
}

function splitName(name: string): { stem: string; extension: string } {
  const dot = name.lastIndexOf(".");
  const raw = dot > 0 ? name.slice(dot + 1) : "";
  const extension = raw.replace(/[^\p{L}\p{N}_]/gu, "").slice(0, 16);
  return { stem: dot > 0 ? name.slice(0, dot) : name, extension: extension || "bin" };
}

const encoder = new TextEncoder();

export async function buildVaultArchive(
  items: readonly ExportItem[],
  options: VaultArchiveOptions,
): Promise<VaultArchiveResult> {
  const pause = options.pause ?? (async () => {});
  const budget = options.budgetBytes ?? kAttachmentBudgetBytes;
  const warnings: string[] = [];
  // Attachments go into the archive as they arrive and are let go, so at most one is held.
  const zip = new ZipWriter();
  const fetched = new Map<string, string>();
  const allAttachmentIds = attachmentIds(items);

  if (options.includeAttachments && options.attachments) {
    const names = new UniqueNames();
    let total = 0;
    let skipped = 0;
    let skippedBytes = 0;
    let unreadable = 0;
    for (let i = 0; i < allAttachmentIds.length; i++) {
      const id = allAttachmentIds[i]!;
      options.onProgress?.(
        kVaultTexts.fetching(i + 1, allAttachmentIds.length),
        i,
        allAttachmentIds.length,
      );
      let answer;
      try {
        answer = await options.attachments.fetch(id);
      } catch {
        answer = { ok: false as const, error: "" };
      }
      if (!answer.ok) {
        unreadable++;
        continue;
      }
      // What arrived counts, whatever size the service declared.
      const size = answer.bytes.byteLength;
      if (total + size > budget) {
        skipped++;
        skippedBytes += size;
        continue;
      }
      const { stem, extension } = splitName(String(answer.name ?? ""));
      const name = names.take(stem, id, extension);
      if (!name.ok) return { ok: false, error: name.error };
      total += size;
      const path = "attachments/" + name.name;
      const fault = zip.add({ path, bytes: answer.bytes });
      if (fault) return { ok: false, error: fault };
      fetched.set(id, path);
      await pause();
    }
    if (skipped > 0)
      warnings.push(kVaultTexts.overBudget(skipped, (skippedBytes / 1_048_576).toFixed(1)));
    if (unreadable > 0) warnings.push(kVaultTexts.unreadable(unreadable));
  }

  // Places and link names first, so links resolve to notes later in the list too.
  const seenIds = new Set<string>();
  let duplicates = 0;
  const namesByFolder = new Map<string, UniqueNames>();
  const placed: { item: ExportItem; folders: string[]; path: string; linkName: string }[] = [];
  const linkNames = new Map<string, string>();
  for (const item of items) {
    if (seenIds.has(item.id)) {
      duplicates++;
      continue;
    }
    seenIds.add(item.id);
    const folders = (item.folder ?? [])
      .filter((name) => String(name ?? "").trim() !== "")
      .map(slug);
    const key = folders.join("/").toLowerCase();
    let names = namesByFolder.get(key);
    if (!names) namesByFolder.set(key, (names = new UniqueNames()));
    const title = (item.title || kVaultTexts.untitled).replace(kLinkUnsafe, " ");
    const name = names.take(title, item.id, "md");
    if (!name.ok) return { ok: false, error: name.error };
    const path = [...folders, name.name].join("/");
    const linkName = name.name.slice(0, -".md".length);
    placed.push({ item, folders, path, linkName });
    linkNames.set(item.id, linkName);
  }
  if (duplicates > 0) warnings.push(kVaultTexts.duplicateIds(duplicates));

  let unresolved = 0;
  let objects = 0;
  let missing = 0;
  let notIncludedLinks = 0;
  const notePaths: string[] = [];
  const taken = new Set<string>();
  const attachmentPaths = new Set(fetched.values());
  const manifestNotes: VaultManifest["notes"] = [];
  for (const { item, folders, path } of placed) {
    const up = "../".repeat(folders.length);
    const mention = (node: MentionNode): string | null => {
      const label = String(node.label ?? node.id ?? "");
      if (node.kind === "note") {
        const target = linkNames.get(node.id);
        if (target === undefined) {
          unresolved++;
          return escapeWikiText(label);
        }
        return label === target ? `[[${target}]]` : `[[${target}|${escapeWikiText(label)}]]`;
      }
      if (node.kind === "date" && isValidDate(String(node.id ?? ""))) return "@" + node.id;
      if (node.kind === "object") objects++;
      return escapeWikiText(label);
    };
    const attachmentHref = (id: string): string | null => {
      const file = fetched.get(id);
      if (file) return encodeLink(up + file);
      if (options.includeAttachments) missing++;
      else notIncludedLinks++;
      return null;
    };
    const body = toMarkdown(item.doc, { mention, attachmentHref });
    const created = isoTime(item.createdAt, options.exportedAt);
    const updated = isoTime(item.updatedAt, options.exportedAt);
    const front = [
      "---",
      `id: ${JSON.stringify(item.id)}`,
      `title: ${JSON.stringify(item.title ?? "")}`,
      `created: ${created}`,
      `updated: ${updated}`,
    ];
    const tags = extractTags(item.doc);
    if (tags.length > 0) front.push(`tags: [${tags.map((tag) => JSON.stringify(tag)).join(", ")}]`);
    const folderNames = item.folder ?? [];
    if (folderNames.length > 0)
      front.push(`orvane.folder: [${folderNames.map((name) => JSON.stringify(name)).join(", ")}]`);
    front.push("---", "");
    if (attachmentPaths.has(path) || taken.has(path))
      return { ok: false, error: kVaultTexts.duplicatePath(path) };
    const fault = zip.add({ path, bytes: encoder.encode(wellFormed(front.join("\n") + body)) });
    if (fault) return { ok: false, error: fault };
    notePaths.push(path);
    taken.add(path);
    manifestNotes.push({
      id: item.id,
      path,
      title: item.title ?? "",
      created,
      updated,
      folder: [...folderNames],
    });
  }

  if (unresolved > 0) warnings.push(kVaultTexts.unresolved(unresolved));
  if (objects > 0) warnings.push(kVaultTexts.objectMentions(objects));
  if (missing > 0) warnings.push(kVaultTexts.missing(missing));
  if (!options.includeAttachments && allAttachmentIds.length > 0)
    warnings.push(kVaultTexts.notIncluded(notIncludedLinks));

  const attachmentFiles = [...fetched.entries()].map(([id, path]) => ({ id, path }));
  const manifest: VaultManifest = {
    schema: "orvane.vault",
    schemaVersion: 1,
    exportedAt: options.exportedAt.toISOString(),
    notes: manifestNotes,
    attachments: attachmentFiles.map(({ id, path }) => ({ id, path })),
    files: [...notePaths, ...attachmentFiles.map((file) => file.path)],
    counts: {
      notes: manifestNotes.length,
      attachments: attachmentFiles.length,
      unresolvedNoteLinks: unresolved,
      objectMentions: objects,
      missingAttachments: missing,
    },
  };
  const manifestPath = "manifest.json";
  if (attachmentPaths.has(manifestPath) || taken.has(manifestPath))
    return { ok: false, error: kVaultTexts.duplicatePath(manifestPath) };
  const fault = zip.add({
    path: manifestPath,
    bytes: encoder.encode(JSON.stringify(manifest, null, 2) + "\n"),
  });
  if (fault) return { ok: false, error: fault };
  const zipped = zip.finish();
  if (!zipped.ok) return zipped;
  return {
    ok: true,
    name: archiveName(options.exportedAt),
    blob: zipped.blob,
    manifest,
    warnings,
    done: kVaultTexts.done(manifestNotes.length, attachmentFiles.length),
  };
}
