// Model to editor: a note's block document as the editor library's blocks.

import type { Block, InlineNode, TextStyles } from "../docmodel";
import type { EditorBlock, EditorInline, EditorStyles, EditorTableContent } from "./editor-types";
import { isSafeLinkTarget, kAttachmentPrefix } from "./link-schemes";

const kColourProps = ["textAlignment", "textColor", "backgroundColor"] as const;
const kNoChildren = new Set([
  "divider",
  "tableOfContents",
  "breadcrumb",
  "codeBlock",
  "math",
  "embed",
  "table",
  "image",
  "file",
  "video",
  "audio",
]);

function pick(block: Block, names: readonly string[]): Record<string, unknown> {
  const props: Record<string, unknown> = {};
  for (const name of names) {
    const value = block.props?.[name];
    if (value !== undefined && value !== null) props[name] = value;
  }
  return props;
}

function editorStyles(styles: TextStyles | undefined): EditorStyles {
  const out: EditorStyles = {};
  if (!styles) return out;
  for (const flag of ["bold", "italic", "underline", "strike", "code"] as const)
    if (styles[flag]) out[flag] = true;
  if (styles.textColor) out.textColor = styles.textColor;
  if (styles.backgroundColor) out.backgroundColor = styles.backgroundColor;
  return out;
}

export function toEditorInline(nodes: readonly InlineNode[] | undefined): EditorInline[] {
  const out: EditorInline[] = [];
  for (const node of nodes ?? []) {
    if (node.type === "text")
      out.push({ type: "text", text: node.text, styles: editorStyles(node.styles) });
    else if (node.type === "mention")
      out.push({ type: "mention", props: { kind: node.kind, id: node.id, label: node.label } });
    else {
      const content = node.content.map((text) => ({
        type: "text" as const,
        text: text.text,
        styles: editorStyles(text.styles),
      }));
      // An unsafe target keeps its words, never its address.
      if (isSafeLinkTarget(node.href)) out.push({ type: "link", href: node.href, content });
      else out.push(...content);
    }
  }
  return out;
}

const plain = (text: string): EditorInline[] =>
  text === "" ? [] : [{ type: "text", text, styles: {} }];
const textOf = (block: Block) =>
  (block.content ?? []).map((node) => (node.type === "text" ? node.text : "")).join("");

function tableContent(block: Block): EditorTableContent {
  const rows = Array.isArray(block.props?.rows) ? (block.props.rows as unknown[][]) : [];
  const content: EditorTableContent = {
    type: "tableContent",
    rows: rows.map((row) => ({
      cells: (Array.isArray(row) ? row : []).map((cell) => plain(String(cell ?? ""))),
    })),
  };
  if (Array.isArray(block.props?.columnWidths))
    content.columnWidths = block.props.columnWidths as number[];
  if (typeof block.props?.headerRows === "number") content.headerRows = block.props.headerRows;
  return content;
}

function mediaProps(block: Block): Record<string, unknown> {
  const attachment = block.props?.attachmentId;
  const url =
    typeof attachment === "string" && attachment !== ""
      ? kAttachmentPrefix + attachment
      : String(block.props?.url ?? "");
  return { url, ...pick(block, ["name", "caption", "previewWidth"]) };
}

function oneBlock(block: Block, out: EditorBlock[]): void {
  const children = () => {
    const mapped = toEditorBlocks(block.children ?? []);
    return mapped.length > 0 ? { children: mapped } : {};
  };
  const base = { id: block.id };
  switch (block.type) {
    case "paragraph":
    case "bulletListItem":
    case "quote":
      out.push({
        ...base,
        type: block.type,
        props: pick(block, kColourProps),
        content: toEditorInline(block.content),
        ...children(),
      });
      return;
    case "numberedListItem":
      out.push({
        ...base,
        type: block.type,
        props: pick(block, [...kColourProps, "start"]),
        content: toEditorInline(block.content),
        ...children(),
      });
      return;
    case "heading": {
      const level = Math.min(6, Math.max(1, Math.round(Number(block.props?.level) || 1)));
      out.push({
        ...base,
        type: "heading",
        props: { ...pick(block, kColourProps), level },
        content: toEditorInline(block.content),
        ...children(),
      });
      return;
    }
    case "checkListItem":
      out.push({
        ...base,
        type: block.type,
        props: { ...pick(block, kColourProps), checked: block.props?.checked === true },
        content: toEditorInline(block.content),
        ...children(),
      });
      return;
    case "toggle":
      out.push({
        ...base,
        type: "toggle",
        props: {
          ...pick(block, ["textColor", "backgroundColor"]),
          open: block.props?.open === true,
        },
        content: toEditorInline(block.content),
        ...children(),
      });
      return;
    case "callout":
      out.push({
        ...base,
        type: "callout",
        props: {
          ...pick(block, ["textColor", "backgroundColor"]),
          kind: String(block.props?.kind || "note"),
        },
        content: toEditorInline(block.content),
        ...children(),
      });
      return;
    case "divider":
    case "tableOfContents":
    case "breadcrumb":
      out.push({ ...base, type: block.type });
      return;
    case "codeBlock":
      out.push({
        ...base,
        type: "codeBlock",
        props: { language: String(block.props?.language ?? "") },
        content: plain(textOf(block)),
      });
      return;
    case "math":
      out.push({ ...base, type: "math", props: { latex: textOf(block) } });
      return;
    case "embed":
      out.push({
        ...base,
        type: "embed",
        props: { url: String(block.props?.url ?? ""), title: String(block.props?.title ?? "") },
      });
      return;
    case "table":
      out.push({ ...base, type: "table", content: tableContent(block) });
      return;
    case "image":
    case "file":
    case "video":
    case "audio":
      out.push({ ...base, type: block.type, props: mediaProps(block) });
      return;
    case "columnList": {
      const count = Number(block.props?.columnCount) || (block.children?.length ?? 0);
      out.push({ ...base, type: "paragraph", content: plain(`<!-- cols:${count} -->`) });
      for (const column of block.children ?? []) out.push(...toEditorBlocks(column.children ?? []));
      return;
    }
    case "database":
      out.push({ ...base, type: "paragraph", content: plain(`<!-- db:${block.id} -->`) });
      return;
    default:
      out.push({
        ...base,
        type: "paragraph",
        content: plain(block.type),
        ...(kNoChildren.has(block.type) ? {} : children()),
      });
  }
}

export function toEditorBlocks(blocks: readonly Block[]): EditorBlock[] {
  const out: EditorBlock[] = [];
  for (const block of blocks) oneBlock(block, out);
  return out;
}
