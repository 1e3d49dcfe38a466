// One run of the export dialog: collect the notes, then PDF (one printable document in a frame),
// the vault archive, or one file per note (one download, or several in "orvane4-export.zip").

import { toMarkdown, type Block } from "../docmodel";
import { blockDocumentHtml } from "./block-html";
import { kDialogTexts } from "./dialog-rules";
import { exportFormat, type ExportFormat, type ExportScope } from "./formats";
import { slug, UniqueNames } from "./names";
import type { AccountState, AttachmentSource, DocxService, Download, ExportItem } from "./sources";
import { attachmentIds, buildVaultArchive } from "./vault-archive";
import { zipBundle, type BundleFile } from "./zip-bundle";

export const kRunTexts = {
  pdfTitleMany: "Orvane export",
  printOpened: (choice: string) => `Opened the print dialog — choose “${choice}” there.`,
  merged: (n: number) => `${n} notes were merged into one printable document.`,
  savedOne: "Saved 1 file.",
  savedZip: (n: number) => `Saved ${n} files as a zip archive.`,
  zipName: "orvane4-export.zip",
  unreadable: (n: number) => `${n} attachment(s) could not be read and were skipped.`,
  noSession: "Sign in to export Word documents.",
} as const;

/** What the print dialog calls its PDF choice: GTK's reads "Print to File". */
export function pdfChoiceName(userAgent: string): string {
  return /Linux/.test(userAgent) && !/Android/.test(userAgent) ? "Print to File" : "Save as PDF";
}

export interface ExportRequest {
  scope: ExportScope;
  format: ExportFormat;
  subfolders: boolean;
  attachments: boolean;
  useTitles: boolean;
}

export interface ExportRunDeps {
  collect(scope: ExportScope, subfolders: boolean): Promise<ExportItem[]>;
  download: Download;
  printHtml(html: string): Promise<void>;
  pdfChoice: string;
  account: AccountState;
  docx: DocxService | null;
  attachmentSource: AttachmentSource | null;
  now(): Date;
  progress(label: string, done: number, total: number): void;
  /** False once the dialog has gone: the run stops quietly. */
  alive(): boolean;
  pause?: () => Promise<void>;
}

export type ExportOutcome =
  { ok: true; done: string; warnings: string[] } | { ok: false; error: string } | { ok: "stopped" };

const encoder = new TextEncoder();

function errorText(error: unknown): string {
  return typeof error === "string" ? error : error instanceof Error ? error.message : String(error);
}

function once(list: string[]): string[] {
  return [...new Set(list)];
}

export async function runExport(
  request: ExportRequest,
  deps: ExportRunDeps,
): Promise<ExportOutcome> {
  try {
    deps.progress(kDialogTexts.collecting, 0, 1);
    const items = await deps.collect(request.scope, request.subfolders);
    if (!deps.alive()) return { ok: "stopped" };
    if (items.length === 0) return { ok: false, error: kDialogTexts.nothing };

    if (request.format === "pdf") {
      const blocks: Block[] = items.flatMap((item) => item.doc.blocks ?? []);
      const title = items.length === 1 ? items[0]!.title : kRunTexts.pdfTitleMany;
      await deps.printHtml(blockDocumentHtml(blocks, title, { print: true }));
      return {
        ok: true,
        done: kRunTexts.printOpened(deps.pdfChoice),
        warnings: items.length > 1 ? [kRunTexts.merged(items.length)] : [],
      };
    }

    if (request.format === "obsidian") {
      const archive = await buildVaultArchive(items, {
        exportedAt: deps.now(),
        includeAttachments: request.attachments && deps.attachmentSource !== null,
        attachments: deps.attachmentSource,
        onProgress: deps.progress,
        pause: deps.pause,
      });
      if (!deps.alive()) return { ok: "stopped" };
      if (!archive.ok) return archive;
      deps.download(archive.name, exportFormat("obsidian").mime, archive.blob);
      return { ok: true, done: archive.done, warnings: once(archive.warnings) };
    }

    const entry = exportFormat(request.format);
    const warnings: string[] = [];
    const files: BundleFile[] = [];
    const namesByFolder = new Map<string, UniqueNames>();
    for (let i = 0; i < items.length; i++) {
      const item = items[i]!;
      deps.progress(item.title, i, items.length);
      let bytes: Uint8Array;
      switch (request.format) {
        case "markdown":
          bytes = encoder.encode(toMarkdown(item.doc));
          break;
        case "html":
          bytes = encoder.encode(blockDocumentHtml(item.doc.blocks ?? [], item.title));
          break;
        case "json":
          bytes = encoder.encode(JSON.stringify({ title: item.title, blocks: item.doc }, null, 2));
          break;
        case "word": {
          if (deps.account.kind !== "signed-in" || !deps.docx)
            return { ok: false, error: kRunTexts.noSession };
          const answer = await deps.docx.convert(item.doc, item.title, deps.account.accessToken);
          bytes = answer.bytes;
          warnings.push(...answer.warnings);
          break;
        }
      }
      if (!deps.alive()) return { ok: "stopped" };
      const folders = (item.folder ?? [])
        .filter((name) => String(name ?? "").trim() !== "")
        .map(slug);
      const key = folders.join("/").toLowerCase();
      let names = namesByFolder.get(key);
      if (!names) namesByFolder.set(key, (names = new UniqueNames()));
      const name = names.take(request.useTitles ? item.title : item.id, item.id, entry.extension);
      if (!name.ok) return { ok: false, error: name.error };
      files.push({ path: [...folders, name.name].join("/"), bytes });
      await deps.pause?.();
    }

    if (request.attachments && deps.attachmentSource) {
      const ids = attachmentIds(items);
      const names = new UniqueNames();
      let unreadable = 0;
      for (const id of ids) {
        const answer = await deps.attachmentSource
          .fetch(id)
          .catch(() => ({ ok: false as const, error: "" }));
        if (!deps.alive()) return { ok: "stopped" };
        if (!answer.ok) {
          unreadable++;
          continue;
        }
        const dot = answer.name.lastIndexOf(".");
        const stem = dot > 0 ? answer.name.slice(0, dot) : answer.name;
        const extension =
          (dot > 0 ? answer.name.slice(dot + 1).replace(/[^\p{L}\p{N}_]/gu, "") : "") || "bin";
        const name = names.take(stem, id, extension);
        if (!name.ok) return { ok: false, error: name.error };
        files.push({ path: "attachments/" + name.name, bytes: answer.bytes });
      }
      if (unreadable > 0) warnings.push(kRunTexts.unreadable(unreadable));
    }

    if (files.length === 1) {
      const only = files[0]!;
      deps.download(only.path.split("/").pop()!, entry.mime, only.bytes);
      return { ok: true, done: kRunTexts.savedOne, warnings: once(warnings) };
    }
    const zipped = await zipBundle(files, deps.pause);
    if (!deps.alive()) return { ok: "stopped" };
    if (!zipped.ok) return zipped;
    deps.download(kRunTexts.zipName, exportFormat("obsidian").mime, zipped.blob);
    return { ok: true, done: kRunTexts.savedZip(files.length), warnings: once(warnings) };
  } catch (error) {
    return { ok: false, error: errorText(error) };
  }
}
