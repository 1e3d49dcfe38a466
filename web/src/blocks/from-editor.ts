// Editor to model: the editor library's blocks as a note's block document. Never throws: a throw
// here would lose the edit that is being written.

import type {
  Block,
  BlockDocument,
  InlineNode,
  MentionKind,
  TextNode,
  TextStyles,
} from "../docmodel";
import type {
  EditorBlock,
  EditorInline,
  EditorStyles,
  EditorTableCell,
  EditorTableContent,
  EditorText,
} from "./editor-types";
import { isSafeLinkTarget, kAttachmentPrefix, kMentionPrefix } from "./link-schemes";

const kMentionKinds = new Set<MentionKind>(["note", "object", "date"]);
const kColumnsLine = /^<!--\s*cols:(\d+)\s*-->$/;
const kDatabaseLine = /^<!--\s*db:(\S+?)\s*-->$/;

function modelStyles(styles: EditorStyles | undefined): TextStyles | undefined {
  if (!styles) return undefined;
  const out: TextStyles = {};
  for (const flag of ["bold", "italic", "underline", "strike", "code"] as const)
    if (styles[flag] === true) out[flag] = true;
  for (const colour of ["textColor", "backgroundColor"] as const) {
    const value = styles[colour];
    if (typeof value === "string" && value !== "default") out[colour] = value;
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

function textNode(text: EditorText): TextNode | null {
  if (typeof text.text !== "string" || text.text === "") return null;
  const styles = modelStyles(text.styles);
  return styles ? { type: "text", text: text.text, styles } : { type: "text", text: text.text };
}

/** "orvane4://mention/<kind>/<encoded id>" as a mention, or null (a broken encoding included). */
export function mentionFromHref(href: string, label: string): InlineNode | null {
  if (!href.startsWith(kMentionPrefix)) return null;
  const rest = href.slice(kMentionPrefix.length);
  const slash = rest.indexOf("/");
  if (slash < 0) return null;
  const kind = rest.slice(0, slash) as MentionKind;
  if (!kMentionKinds.has(kind)) return null;
  let id: string;
  try {
    id = decodeURIComponent(rest.slice(slash + 1));
  } catch {
    return null;
  }
  return { type: "mention", kind, id, label };
}

const inlineText = (node: EditorInline): string => {
  if (node.type === "text")
    return typeof (node as EditorText).text === "string" ? (node as EditorText).text : "";
  if (node.type === "link")
    return ((node as { content?: EditorText[] }).content ?? [])
      .map((part) => part.text ?? "")
      .join("");
  if (node.type === "mention") {
    const props = (node as { props?: { label?: string; id?: string } }).props ?? {};
    return props.label || props.id || "";
  }
  const other = node as { text?: unknown };
  return typeof other.text === "string" ? other.text : "";
};

export function fromEditorInline(nodes: readonly EditorInline[] | undefined): InlineNode[] {
  const out: InlineNode[] = [];
  for (const node of Array.isArray(nodes) ? nodes : []) {
    if (node.type === "text") {
      const text = textNode(node as EditorText);
      if (text) out.push(text);
    } else if (node.type === "link") {
      const link = node as { href?: unknown; content?: EditorText[] };
      const href = typeof link.href === "string" ? link.href : "";
      const parts = (link.content ?? [])
        .map(textNode)
        .filter((part): part is TextNode => part !== null);
      const mention = mentionFromHref(href, parts.map((part) => part.text).join(""));
      if (mention) out.push(mention);
      else if (isSafeLinkTarget(href) && parts.length > 0)
        out.push({ type: "link", href, content: parts });
      else out.push(...parts);
    } else if (node.type === "mention") {
      const props = (node as { props?: Record<string, unknown> }).props ?? {};
      const kind = String(props.kind ?? "note") as MentionKind;
      const id = String(props.id ?? "");
      if (kMentionKinds.has(kind))
        out.push({ type: "mention", kind, id, label: String(props.label || id) });
      else if (id) out.push({ type: "text", text: String(props.label || id) });
    } else {
      const text = inlineText(node);
      if (text) out.push({ type: "text", text });
    }
  }
  return out;
}

const plainText = (content: EditorBlock["content"]) =>
  Array.isArray(content) ? content.map(inlineText).join("") : "";

function cellText(cell: EditorTableCell | EditorInline[]): string {
  const content = Array.isArray(cell) ? cell : cell?.content;
  return Array.isArray(content) ? content.map(inlineText).join("") : "";
}

/** Hands out ids: kept when free, "b" and a counter when missing, "-1", "-2" … when repeated. */
class IdKeeper {
  private readonly used = new Set<string>();
  private counter = 0;
  take(id: string | undefined): string {
    let wanted = typeof id === "string" && id !== "" ? id : "";
    if (wanted === "") {
      do wanted = "b" + String(this.counter++).padStart(6, "0");
      while (this.used.has(wanted));
    } else if (this.used.has(wanted)) {
      let n = 1;
      while (this.used.has(`${wanted}-${n}`)) n++;
      wanted = `${wanted}-${n}`;
    }
    this.used.add(wanted);
    return wanted;
  }
}

function blockProps(block: EditorBlock): Record<string, unknown> {
  const props: Record<string, unknown> = {};
  const source = block.props ?? {};
  if (typeof source.textAlignment === "string" && source.textAlignment !== "left")
    props.textAlignment = source.textAlignment;
  for (const colour of ["textColor", "backgroundColor"]) {
    const value = source[colour];
    if (typeof value === "string" && value !== "default") props[colour] = value;
  }
  return props;
}

function oneBlock(block: EditorBlock, ids: IdKeeper): Block {
  const id = ids.take(block.id);
  const source = block.props ?? {};
  let type = block.type;
  let props: Record<string, unknown> = blockProps(block);
  let content: InlineNode[] | undefined;
  let withChildren = true;
  const inline = () => fromEditorInline(Array.isArray(block.content) ? block.content : []);
  switch (block.type) {
    case "paragraph": {
      const trimmed = plainText(block.content).trim();
      const columns = kColumnsLine.exec(trimmed);
      if (columns) {
        type = "columnList";
        props = { columnCount: Number(columns[1]) };
        withChildren = false;
      } else if (kDatabaseLine.test(trimmed)) {
        type = "database";
        props = {};
        withChildren = false;
      } else content = inline();
      break;
    }
    case "bulletListItem":
    case "quote":
      content = inline();
      break;
    case "numberedListItem":
      if (typeof source.start === "number") props.start = source.start;
      content = inline();
      break;
    case "heading":
      props.level = Math.min(6, Math.max(1, Math.round(Number(source.level) || 1)));
      content = inline();
      break;
    case "checkListItem":
      props.checked = source.checked === true;
      content = inline();
      break;
    case "toggle":
    case "toggleListItem":
      type = "toggle";
      props.open = source.open === true;
      content = inline();
      break;
    case "callout":
      props.kind = String(source.kind || "note");
      content = inline();
      break;
    case "divider":
    case "tableOfContents":
    case "breadcrumb":
      props = {};
      withChildren = false;
      break;
    case "codeBlock":
      props = { language: String(source.language ?? "") };
      content = [{ type: "text", text: plainText(block.content) }];
      withChildren = false;
      break;
    case "math": {
      const latex =
        typeof source.latex === "string" && source.latex !== ""
          ? source.latex
          : plainText(block.content);
      props = {};
      content = [{ type: "text", text: latex }];
      withChildren = false;
      break;
    }
    case "embed":
      props = { url: String(source.url ?? ""), title: String(source.title ?? "") };
      withChildren = false;
      break;
    case "table": {
      const table = (
        block.content && !Array.isArray(block.content)
          ? block.content
          : { type: "tableContent", rows: [] }
      ) as EditorTableContent;
      props = { rows: (table.rows ?? []).map((row) => (row.cells ?? []).map(cellText)) };
      if (Array.isArray(table.columnWidths)) props.columnWidths = table.columnWidths;
      if (typeof table.headerRows === "number") props.headerRows = table.headerRows;
      withChildren = false;
      break;
    }
    case "image":
    case "file":
    case "video":
    case "audio": {
      const url = String(source.url ?? "");
      props = url.startsWith(kAttachmentPrefix)
        ? { attachmentId: url.slice(kAttachmentPrefix.length) }
        : { url };
      for (const name of ["name", "caption"])
        if (typeof source[name] === "string" && source[name] !== "") props[name] = source[name];
      if (typeof source.previewWidth === "number") props.previewWidth = source.previewWidth;
      withChildren = false;
      break;
    }
    default:
      type = "paragraph";
      content = Array.isArray(block.content) ? inline() : [];
  }
  const out: Block = { id, type };
  if (Object.keys(props).length > 0) out.props = props;
  if (content !== undefined) out.content = content;
  if (withChildren && block.children && block.children.length > 0)
    out.children = block.children.map((child) => oneBlock(child, ids));
  return out;
}

export function fromEditorBlocks(blocks: readonly EditorBlock[]): BlockDocument {
  const ids = new IdKeeper();
  return { version: 1, blocks: blocks.map((block) => oneBlock(block, ids)) };
}

/** One top-level block on its own (ids made unique within it); the writer caches these. */
export function fromEditorBlock(block: EditorBlock): Block {
  return oneBlock(block, new IdKeeper());
}

/** Top-level ids made unique across the document: a repeat gets "-1", "-2" …. */
export function uniqueTopIds(blocks: readonly Block[]): Block[] {
  const ids = new IdKeeper();
  return blocks.map((block) => {
    const id = ids.take(block.id);
    return id === block.id ? block : { ...block, id };
  });
}
