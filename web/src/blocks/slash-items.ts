// The slash menu's catalogue, its filter and the recent picks. Pure: the editor view decides
// how an item's template becomes a block, and storage is handed in.

import type { KeyValueStorage } from "../base/storage";

export type SlashGroup = "Basic" | "Inline" | "Media" | "Advanced" | "AI";

/** The block an item inserts; items without one go to the surface's slash-action handler. */
export interface SlashTemplate {
  type: string;
  props?: Record<string, unknown>;
}

export interface SlashItem {
  id: string;
  group: SlashGroup;
  title: string;
  aliases: readonly string[];
  hint: string;
  badge?: string;
  template?: SlashTemplate;
}

const item = (
  id: string,
  group: SlashGroup,
  title: string,
  aliases: string[],
  hint: string,
  badge: string | undefined,
  template?: SlashTemplate,
): SlashItem => ({
  id,
  group,
  title,
  aliases,
  hint,
  ...(badge === undefined ? {} : { badge }),
  ...(template ? { template } : {}),
});

const emptyTable = {
  type: "table",
  props: {
    rows: [
      ["", "", ""],
      ["", "", ""],
    ],
  },
};

export const kSlashItems: readonly SlashItem[] = [
  item("text", "Basic", "Text", ["paragraph", "plain"], "Plain paragraph", undefined, {
    type: "paragraph",
  }),
  item("heading-1", "Basic", "Heading 1", ["h1", "title"], "Top-level section", "#", {
    type: "heading",
    props: { level: 1 },
  }),
  item("heading-2", "Basic", "Heading 2", ["h2"], "Sub-section", "##", {
    type: "heading",
    props: { level: 2 },
  }),
  item("heading-3", "Basic", "Heading 3", ["h3"], "Sub-sub-section", "###", {
    type: "heading",
    props: { level: 3 },
  }),
  item(
    "bulleted-list",
    "Basic",
    "Bulleted list",
    ["ul", "bullet", "unordered"],
    "Unordered list",
    "-",
    { type: "bulletListItem" },
  ),
  item("numbered-list", "Basic", "Numbered list", ["ol", "ordered"], "Ordered list", "1.", {
    type: "numberedListItem",
  }),
  item("todo-list", "Basic", "To-do list", ["todo", "task", "checkbox"], "Checkbox list", "[]", {
    type: "checkListItem",
    props: { checked: false },
  }),
  item("toggle", "Basic", "Toggle", ["collapse", "details", "fold"], "Collapsible section", ">", {
    type: "toggle",
    props: { open: true },
  }),
  item("quote", "Basic", "Quote", ["blockquote", "cite"], "Quoted passage", undefined, {
    type: "quote",
  }),
  item("divider", "Basic", "Divider", ["hr", "rule", "separator"], "Horizontal rule", "---", {
    type: "divider",
  }),
  item(
    "callout-note",
    "Basic",
    "Callout",
    ["note", "info", "admonition"],
    "Highlighted note",
    undefined,
    { type: "callout", props: { kind: "note" } },
  ),
  item(
    "callout-tip",
    "Basic",
    "Callout — Tip",
    ["tip", "hint", "success"],
    "Highlighted tip",
    undefined,
    { type: "callout", props: { kind: "tip" } },
  ),
  item(
    "callout-warning",
    "Basic",
    "Callout — Warning",
    ["warning", "caution"],
    "Highlighted warning",
    undefined,
    { type: "callout", props: { kind: "warning" } },
  ),
  item(
    "callout-danger",
    "Basic",
    "Callout — Danger",
    ["danger", "error", "alert"],
    "Highlighted danger",
    undefined,
    { type: "callout", props: { kind: "danger" } },
  ),
  item(
    "table",
    "Basic",
    "Table",
    ["grid", "spreadsheet"],
    "Rows and columns",
    undefined,
    emptyTable,
  ),
  item("link", "Inline", "Link", ["url", "href", "anchor"], "Link the selected text", undefined),
  item(
    "mention-note",
    "Inline",
    "Mention a note",
    ["note", "backlink", "wikilink"],
    "Link to another note",
    undefined,
  ),
  item(
    "mention-object",
    "Inline",
    "Mention an object",
    ["object", "entity", "person"],
    "Link to a knowledge object",
    undefined,
  ),
  item(
    "mention-date",
    "Inline",
    "Date",
    ["date", "today", "calendar"],
    "Insert a date mention",
    undefined,
  ),
  item(
    "image",
    "Media",
    "Image",
    ["picture", "photo", "png", "jpg"],
    "Upload or embed an image",
    undefined,
    { type: "image" },
  ),
  item("file", "Media", "File", ["attachment", "upload"], "Attach any file", undefined, {
    type: "file",
  }),
  item("pdf", "Media", "PDF", ["document", "doc", "pdf"], "Attach a PDF", undefined, {
    type: "file",
  }),
  item("audio", "Media", "Audio", ["sound", "voice", "mp3"], "Attach audio", undefined, {
    type: "audio",
  }),
  item("video", "Media", "Video", ["movie", "mp4"], "Attach video", undefined, { type: "video" }),
  item(
    "code-block",
    "Media",
    "Code block",
    ["code", "snippet", "mermaid"],
    "Syntax-highlighted code",
    "```",
    { type: "codeBlock", props: { language: "" } },
  ),
  item(
    "embed",
    "Media",
    "Embed",
    ["url", "bookmark", "card", "link preview"],
    "URL card",
    undefined,
    { type: "embed", props: { url: "", title: "" } },
  ),
  item(
    "table-of-contents",
    "Advanced",
    "Table of contents",
    ["toc", "outline", "contents"],
    "Headings in this note",
    undefined,
    { type: "tableOfContents" },
  ),
  item(
    "block-math",
    "Advanced",
    "Block math",
    ["latex", "equation", "formula"],
    "Display equation",
    "$$",
    { type: "math", props: { latex: "" } },
  ),
  item(
    "ai-ask",
    "AI",
    "Ask about this",
    ["ask", "chat", "question"],
    "Open Chat with the selected blocks as context",
    undefined,
  ),
];

/** A section of the open menu: "Recent" first, then the catalogue's groups. */
export interface SlashSection {
  group: SlashGroup | "Recent";
  items: SlashItem[];
}

const matches = (entry: SlashItem, query: string) =>
  query === "" ||
  [entry.title, entry.id, ...entry.aliases].some((text) => text.toLowerCase().includes(query));

/** The menu for the text typed after "/": recent survivors first, the rest in catalogue order. */
export function filterSlashItems(
  typed: string,
  recent: readonly string[],
  items: readonly SlashItem[] = kSlashItems,
): SlashSection[] {
  const query = typed.trim().toLowerCase();
  const kept = items.filter((entry) => matches(entry, query));
  const recentItems = recent
    .slice(0, kRecentLimit)
    .map((id) => kept.find((entry) => entry.id === id))
    .filter((entry): entry is SlashItem => entry !== undefined);
  const sections: SlashSection[] =
    recentItems.length > 0 ? [{ group: "Recent", items: recentItems }] : [];
  for (const entry of kept) {
    if (recentItems.includes(entry)) continue;
    const last = sections[sections.length - 1];
    if (last && last.group === entry.group) last.items.push(entry);
    else sections.push({ group: entry.group, items: [entry] });
  }
  return sections;
}

export const kRecentKey = "orvane4:slash-recent";
export const kRecentLimit = 5;

type RecentStorage = Pick<KeyValueStorage, "getItem" | "setItem">;

/** The stored recent ids: strings only, at most five; anything unreadable is none. */
export function readRecent(storage: () => RecentStorage): string[] {
  try {
    const value: unknown = JSON.parse(storage().getItem(kRecentKey) ?? "[]");
    if (!Array.isArray(value)) return [];
    return value
      .filter((entry): entry is string => typeof entry === "string")
      .slice(0, kRecentLimit);
  } catch {
    return [];
  }
}

/** Puts a pick at the front (an older copy removed), keeps five, stores them; answers the list. */
export function rememberPick(
  storage: () => RecentStorage,
  recent: readonly string[],
  id: string,
): string[] {
  const next = [id, ...recent.filter((entry) => entry !== id)].slice(0, kRecentLimit);
  try {
    storage().setItem(kRecentKey, JSON.stringify(next));
  } catch {
    // The list only orders the menu: a full or refused storage changes nothing else.
  }
  return next;
}
