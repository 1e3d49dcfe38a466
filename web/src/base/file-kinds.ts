// File kinds, decided from a path alone: which files are notes, data files, PDFs, other text,
// or files that only an outside program can open.

export type FileKind = "note" | "data" | "pdf" | "code" | "external";

const kNoteExtensions = new Set(["md", "markdown", "mdown", "mkd", "mdtext", "mdx", "txt", "text"]);
const kDataExtensions = new Set(["json", "yaml", "yml", "toml", "csv", "xml"]);
const kTextExtensions = new Set([
  ...kNoteExtensions,
  ...(
    "rst org tex log json jsonc json5 ndjson xml svg csv tsv yaml yml toml ini cfg conf env properties " +
    "html htm xhtml css scss sass less js jsx mjs cjs ts tsx mts cts vue svelte astro py rb go rs java kt kts " +
    "c h cc cpp hpp cs swift m mm php pl pm lua r dart scala clj ex exs erl hs elm sh bash zsh fish ps1 bat sql " +
    "graphql gql proto dockerfile makefile gradle diff patch gitignore gitattributes editorconfig"
  ).split(" "),
]);
const kKnownTextNames = new Set(
  "dockerfile makefile license readme changelog authors notice codeowners procfile brewfile rakefile gemfile".split(
    " ",
  ),
);

/** The last path segment, with "\" read as a separator. */
export function fileName(path: string): string {
  const normal = path.replace(/\\/g, "/");
  return normal.slice(normal.lastIndexOf("/") + 1);
}

/** Lower-case extension; a name whose only "." leads it (".gitignore") is all extension. */
export function fileExtension(path: string): string {
  const name = fileName(path);
  const dot = name.lastIndexOf(".");
  if (dot > 0) return name.slice(dot + 1).toLowerCase();
  if (dot === 0) return name.slice(1).toLowerCase();
  return "";
}

export function isKnownTextName(path: string): boolean {
  return kKnownTextNames.has(fileName(path).toLowerCase());
}

export function fileKind(path: string): FileKind {
  const extension = fileExtension(path);
  if (kNoteExtensions.has(extension)) return "note";
  if (kDataExtensions.has(extension)) return "data";
  if (extension === "pdf") return "pdf";
  if (isKnownTextName(path) || kTextExtensions.has(extension)) return "code";
  return "external";
}

export const isPdfFile = (path: string): boolean => fileKind(path) === "pdf";

/** Every file that can be shown as text. */
export const isTextFile = (path: string): boolean =>
  isKnownTextName(path) || kTextExtensions.has(fileExtension(path));

export const isNoteFile = (path: string): boolean => fileKind(path) === "note";
export const isDataFile = (path: string): boolean => fileKind(path) === "data";

/** Text that opens as source rather than as a note (a data file, code, a log). */
export const isTextNotNote = (path: string): boolean =>
  kTextExtensions.has(fileExtension(path)) && !kNoteExtensions.has(fileExtension(path));
