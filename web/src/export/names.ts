// File names for notes leaving the application: the base name of a note, the save dialog's
// proposed path, and the slug and unique-name rules of the export dialog. Names built here travel
// to other systems (Windows above all), so they avoid what those refuse: reserved characters,
// trailing dots, reserved device names and lone surrogates.

import { deriveTitle } from "../docmodel";

export const kNamesTexts = {
  fallbackFileStem: "orvane4",
  untitledSlug: "untitled",
  noFreeName: (title: string) => `could not find a free file name for "${title}"`,
} as const;

const kTitleSource = 2000;
const kSlugUnits = 80;
const kMaxSuffix = 9999;
const kNameForbidden = /[\\/:*?"<>|]/g;
// The slug turns these into spaces: the name-forbidden characters, controls, white space and "-".
const kSlugSeparators = /[\\/:*?"<>|\u0000-\u001f\u007f\s-]/gu;
const kReservedDevice = /^(?:con|prn|aux|nul|com[1-9]|lpt[1-9])$/i;

/** A note's file location inside a folder root: the root's folder and the note's relative path. */
export interface FolderNoteLocation {
  folder: string;
  relativePath: string;
}

export function withoutForbidden(text: string): string {
  return text.replace(kNameForbidden, "");
}

/** The note's title from its first 2000 characters, without the characters file names refuse. */
export function baseName(markdown: string): string {
  return withoutForbidden(deriveTitle(String(markdown ?? "").slice(0, kTitleSource)));
}

function lastPart(path: string): string {
  const parts = path.split("/");
  return parts[parts.length - 1] ?? "";
}

function stem(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  return dot > 0 ? fileName.slice(0, dot) : fileName;
}

/**
 * What the native save dialog proposes: inside the note's own folder for a folder note (its
 * sub-folder kept), else the bare file name, which the dialog places in its current folder.
 */
export function defaultSavePath(
  markdown: string,
  extension: string,
  location: FolderNoteLocation | null,
): string {
  const relative = location?.relativePath.replace(/^\/+/, "") ?? "";
  const source = location ? stem(lastPart(relative)) : baseName(markdown);
  const fileName = (withoutForbidden(source) || kNamesTexts.fallbackFileStem) + "." + extension;
  if (!location) return fileName;
  const folder = location.folder.replace(/\/+$/, "");
  const subFolder = relative.includes("/") ? relative.slice(0, relative.lastIndexOf("/")) : "";
  return [folder, subFolder, fileName].filter((part) => part !== "").join("/");
}

/** The chosen path with ".<extension>" added unless it already ends so, in any case. */
export function withExtension(path: string, extension: string): string {
  const suffix = "." + extension;
  return path.toLowerCase().endsWith(suffix.toLowerCase()) ? path : path + suffix;
}

/** At most `units` UTF-16 code units, never ending on the first half of a surrogate pair. */
function cutUnits(text: string, units: number): string {
  if (text.length <= units) return text;
  const last = text.charCodeAt(units - 1);
  return text.slice(0, last >= 0xd800 && last <= 0xdbff ? units - 1 : units);
}

/** The text with every lone surrogate replaced, so it encodes to UTF-8 and into URIs. */
export function wellFormed(text: string): string {
  return text.replace(
    /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g,
    "\uFFFD",
  );
}

/** A folder or file name safe on every system; never empty. */
export function slug(name: string): string {
  let out = wellFormed(String(name ?? ""))
    .normalize("NFC")
    .replace(kSlugSeparators, " ")
    .trim()
    .replace(/ +/g, "-")
    .replace(/\.+$/, "");
  out = cutUnits(out, kSlugUnits).replace(/[-.]+$/, "");
  if (out === "") return kNamesTexts.untitledSlug;
  // Device names keep their "-" on every system: archives travel to Windows.
  return kReservedDevice.test(out) ? out + "-" : out;
}

export type NameResult = { ok: true; name: string } | { ok: false; error: string };

/**
 * The names given out so far, compared case-insensitively. Each name taken is "<slug>.<ext>",
 * else with the first 6 characters of the id, else with a counter.
 */
export class UniqueNames {
  private readonly used = new Set<string>();
  /** Per name lead, the first counter not yet found taken: a taken name never frees again. */
  private readonly counters = new Map<string, number>();

  private free(name: string): boolean {
    return !this.used.has(name.toLowerCase());
  }

  private keep(name: string): NameResult {
    this.used.add(name.toLowerCase());
    return { ok: true, name };
  }

  take(title: string, id: string, extension: string): NameResult {
    const base = slug(title);
    const plain = `${base}.${extension}`;
    if (this.free(plain)) return this.keep(plain);
    const idPart = String(id ?? "")
      .replace(kSlugSeparators, "")
      .slice(0, 6);
    const withId = `${base}-${idPart}.${extension}`;
    if (idPart !== "" && this.free(withId)) return this.keep(withId);
    const lead = idPart !== "" ? `${base}-${idPart}` : base;
    const key = `${lead}\u0000${extension}`.toLowerCase();
    for (let k = this.counters.get(key) ?? 2; k <= kMaxSuffix; k++) {
      const counted = `${lead}-${k}.${extension}`;
      if (this.free(counted)) {
        this.counters.set(key, k + 1);
        return this.keep(counted);
      }
    }
    this.counters.set(key, kMaxSuffix + 1);
    return { ok: false, error: kNamesTexts.noFreeName(title) };
  }
}
