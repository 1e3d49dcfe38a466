// Note links ("[[target|alias]]") and tags ("#tag") of a note, and the index over a vault's files.
// Both scans are linear: the link scan moves forward-only pointers, so a line of "[[" costs one pass.

export type NoteLink = { target: string; alias: string };
export type NoteRefs = { links: NoteLink[]; tags: string[] };
export type RefFile = { path: string; title: string; markdown: string };
export type VaultRefIndex = {
  outgoing: Map<string, NoteLink[]>;
  backlinks: Map<string, Set<string>>;
  tags: Map<string, string[]>;
  tagIndex: Map<string, Set<string>>;
};

const kTag = /(?<=^|[\s(])#([A-Za-z0-9_\-/\u00C0-\uFFFF]{1,64})(?=[\s.,;:!?)\]]|$)/g;

/** Fenced code and inline code spans become spaces of the same length. */
function blankCode(markdown: string): string {
  const spaces = (match: string) => " ".repeat(match.length);
  let out = "";
  let done = 0;
  let open = markdown.indexOf("```");
  while (open >= 0) {
    const close = markdown.indexOf("```", open + 3);
    if (close < 0) break;
    out += markdown.slice(done, open) + " ".repeat(close + 3 - open);
    done = close + 3;
    open = markdown.indexOf("```", done);
  }
  return (out + markdown.slice(done)).replace(/`[^`]*`/g, spaces);
}

/** First index at or after `from` holding one of `stops`, or text.length; asked with rising `from`. */
function pointer(text: string, stops: string) {
  let at = -1;
  return (from: number): number => {
    if (at >= from) return at;
    at = from;
    while (at < text.length && !stops.includes(text[at]!)) at++;
    return at;
  };
}

function scanLinks(text: string): NoteLink[] {
  const links: NoteLink[] = [];
  const seen = new Set<string>();
  const targetEnd = pointer(text, "]|\n");
  const aliasEnd = pointer(text, "]\n");
  let p = text.indexOf("[[");
  while (p >= 0) {
    const stop = targetEnd(p + 2);
    let end = stop;
    let alias: string | null = null;
    if (text[stop] === "|") {
      end = aliasEnd(stop + 1);
      alias = text.slice(stop + 1, end).trim();
    }
    if (text.startsWith("]]", end)) {
      const target = text.slice(p + 2, stop).trim();
      if (target !== "") {
        const link = { target, alias: alias || target };
        const key = `${link.target}\u0000${link.alias}`;
        if (!seen.has(key)) {
          seen.add(key);
          links.push(link);
        }
      }
      p = text.indexOf("[[", end + 2);
    } else {
      p = text.indexOf("[[", p + 1);
    }
  }
  return links;
}

export function extractRefs(markdown: string): NoteRefs {
  const text = blankCode(String(markdown ?? ""));
  const tags: string[] = [];
  for (const match of text.matchAll(kTag)) if (!tags.includes(match[1]!)) tags.push(match[1]!);
  return { links: scanLinks(text), tags };
}

function baseName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1).replace(/\.md$/i, "");
}

export function buildVaultRefIndex(files: readonly RefFile[]): VaultRefIndex {
  const names = new Map<string, string>();
  for (const file of files) {
    names.set(file.title.toLowerCase(), file.path);
    names.set(baseName(file.path).toLowerCase(), file.path);
  }
  const index: VaultRefIndex = {
    outgoing: new Map(),
    backlinks: new Map(),
    tags: new Map(),
    tagIndex: new Map(),
  };
  for (const file of files) {
    const refs = extractRefs(file.markdown);
    index.outgoing.set(file.path, refs.links);
    index.tags.set(file.path, refs.tags);
    for (const tag of refs.tags) {
      if (!index.tagIndex.has(tag)) index.tagIndex.set(tag, new Set());
      index.tagIndex.get(tag)!.add(file.path);
    }
    for (const link of refs.links) {
      const target =
        names.get(link.target.toLowerCase()) ?? names.get(baseName(link.target).toLowerCase());
      if (target === undefined || target === file.path) continue;
      if (!index.backlinks.has(target)) index.backlinks.set(target, new Set());
      index.backlinks.get(target)!.add(file.path);
    }
  }
  return index;
}
