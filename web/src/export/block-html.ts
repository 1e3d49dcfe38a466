// A block document as a standalone HTML page: the export dialog's HTML format and, with the
// print additions, the document its PDF path prints. Every text and attribute value is escaped
// here, and an address becomes a link or an image source only when `isSafeAddress` accepts it.

import type { Block, InlineNode, TextStyles } from "../docmodel";
import { escapeHtml as esc } from "./html-escape";
import { isSafeAddress } from "./safe-address";

const kListTags: Readonly<Record<string, string>> = {
  bulletListItem: "ul",
  numberedListItem: "ol",
  checkListItem: "ul",
};
const kCalloutKind = /^[a-z0-9_-]{1,24}$/;
const kCodeLanguage = /^[A-Za-z0-9_+#.-]{1,32}$/;
const kColour = /^[A-Za-z0-9#(),.% -]{1,40}$/;
const kDate = /^\d{4}-\d{2}-\d{2}$/;

export const kBlockHtmlTexts = { databasePlaceholder: "[Database view]" } as const;

export const kDocumentStyle = `:root{color-scheme:light dark}
body{max-width:46rem;margin:0 auto;padding:2rem 1.25rem;font:16px/1.7 system-ui,-apple-system,"Segoe UI",sans-serif;color:#1f2328;background:#fff}
@media (prefers-color-scheme:dark){body{color:#e6e6e6;background:#161616}}
blockquote{margin:1rem 0;padding:0 1rem;border-left:3px solid #bbb;color:inherit}
.callout{border:1px solid #ccc;border-left-width:4px;border-radius:4px;padding:.5rem 1rem}
.callout-label{font-weight:600;font-size:.8em;letter-spacing:.05em}
code,pre{font-family:ui-monospace,"SFMono-Regular",Menlo,Consolas,monospace;background:rgba(127,127,127,.12);border-radius:3px}
code{padding:.1em .3em}pre{padding:.75rem 1rem;overflow:auto}pre code{padding:0;background:none}
table{border-collapse:collapse}th,td{border:1px solid #bbb;padding:.3rem .6rem;text-align:left}
hr{border:none;border-top:1px solid #bbb;margin:1.5rem 0}
img{max-width:100%}figure{margin:1rem 0}figcaption{font-size:.9em;color:#777}
.task-list{list-style:none;padding-left:1.2rem}.task-mark{font-family:system-ui,sans-serif}
.columns{display:flex;flex-wrap:wrap;gap:1.5rem}.column{flex:1 1 12rem;min-width:12rem}
.math{font-family:ui-monospace,Menlo,Consolas,monospace;text-align:center;white-space:pre-wrap;margin:1rem 0}`;

export const kPrintAdditions = `@page{margin:20mm}
@media print{body{max-width:none;padding:0;color:#000;background:#fff}
pre,table,blockquote,figure{break-inside:avoid}h1,h2,h3,h4,h5,h6{break-after:avoid}
a{color:#000;text-decoration:underline}.columns{display:block}.column{min-width:0}}`;

function attr(name: string, value: string): string {
  return ` ${name}="${esc(value)}"`;
}

function text(value: string): string {
  return esc(value).replace(/\r\n?|\n/g, "<br>");
}

function styled(content: string, styles: TextStyles | undefined): string {
  if (!styles) return content;
  let out = content;
  if (styles.code) out = `<code>${out}</code>`;
  if (styles.strike) out = `<s>${out}</s>`;
  if (styles.underline) out = `<u>${out}</u>`;
  if (styles.italic) out = `<em>${out}</em>`;
  if (styles.bold) out = `<strong>${out}</strong>`;
  const colour =
    typeof styles.textColor === "string" && kColour.test(styles.textColor)
      ? styles.textColor
      : null;
  const background =
    typeof styles.backgroundColor === "string" && kColour.test(styles.backgroundColor)
      ? styles.backgroundColor
      : null;
  if (colour || background) {
    const style = [colour && `color:${colour}`, background && `background-color:${background}`]
      .filter(Boolean)
      .join(";");
    out = `<span${attr("style", style)}>${out}</span>`;
  }
  return out;
}

export function isValidDate(value: string): boolean {
  if (!kDate.test(value)) return false;
  const time = Date.parse(value + "T00:00:00Z");
  return Number.isFinite(time) && new Date(time).toISOString().slice(0, 10) === value;
}

export function inlineHtml(nodes: readonly InlineNode[] | undefined): string {
  let out = "";
  for (const node of nodes ?? []) {
    if (!node || typeof node !== "object") continue;
    if (node.type === "text") out += styled(text(String(node.text ?? "")), node.styles);
    else if (node.type === "link") {
      const inner = inlineHtml(node.content);
      const href = String(node.href ?? "");
      out += isSafeAddress(href) ? `<a${attr("href", href)}>${inner}</a>` : inner;
    } else if (node.type === "mention") {
      const label = String(node.label ?? node.id ?? "");
      if (node.kind === "date") {
        const id = String(node.id ?? "");
        out += `<time${isValidDate(id) ? attr("datetime", id) : ""}>${text(label)}</time>`;
      } else {
        out += `<a class="mention"${attr("data-mention", String(node.kind))}${attr("data-mention-id", String(node.id ?? ""))}>${text(label)}</a>`;
      }
    }
  }
  return out;
}

function prop(block: Block, name: string): unknown {
  return block.props?.[name];
}

function str(block: Block, name: string): string {
  const value = prop(block, name);
  return typeof value === "string" ? value : "";
}

function plainText(block: Block): string {
  return (block.content ?? [])
    .map((node) => (node?.type === "text" ? String(node.text ?? "") : ""))
    .join("");
}

function children(block: Block): Block[] {
  return Array.isArray(block.children) ? block.children : [];
}

function attachmentLink(block: Block): string {
  const id = str(block, "attachmentId");
  return id ? "attachment://" + id : "";
}

function table(block: Block): string {
  const given = prop(block, "rows");
  const rows = Array.isArray(given) ? given.map((row) => (Array.isArray(row) ? row : [])) : [];
  if (rows.length === 0) return "";
  const cells = (row: unknown[], tag: string) =>
    row.map((cell) => `<${tag}>${text(String(cell ?? ""))}</${tag}>`).join("");
  const head = `<thead><tr>${cells(rows[0]!, "th")}</tr></thead>`;
  const body = rows.slice(1).map((row) => `<tr>${cells(row, "td")}</tr>`);
  return `<table>${head}${body.length > 0 ? `<tbody>${body.join("")}</tbody>` : ""}</table>`;
}

function listItem(block: Block): string {
  const inner = inlineHtml(block.content);
  const nested = renderBlocks(children(block));
  const tail = nested === "" ? "" : "\n" + nested;
  if (block.type !== "checkListItem") return `<li>${inner}${tail}</li>`;
  const done = prop(block, "checked") === true;
  const mark = `<span class="task-mark">${done ? "☑" : "☐"}</span> `;
  return `<li class="task${done ? " done" : ""}">${mark}${inner}${tail}</li>`;
}

function renderBlock(block: Block): string {
  const after = () => {
    const rest = renderBlocks(children(block));
    return rest === "" ? "" : "\n" + rest;
  };
  switch (block.type) {
    case "paragraph":
      return `<p>${inlineHtml(block.content)}</p>${after()}`;
    case "heading": {
      const raw = Number(prop(block, "level") ?? 1);
      const level = Number.isFinite(raw) ? Math.min(6, Math.max(1, Math.round(raw))) : 1;
      return `<h${level}>${inlineHtml(block.content)}</h${level}>${after()}`;
    }
    case "toggle":
      return `<details><summary>${inlineHtml(block.content)}</summary>${after()}</details>`;
    case "quote":
      return `<blockquote><p>${inlineHtml(block.content)}</p>${after()}</blockquote>`;
    case "callout": {
      const given = str(block, "kind").toLowerCase();
      const kind = kCalloutKind.test(given) ? given : "note";
      const body = (block.content ?? []).length > 0 ? `\n<p>${inlineHtml(block.content)}</p>` : "";
      return `<blockquote class="callout callout-${kind}"><p class="callout-label">${esc(kind.toUpperCase())}</p>${body}${after()}</blockquote>`;
    }
    case "divider":
      return `<hr>${after()}`;
    case "codeBlock": {
      const language = str(block, "language");
      const cls = kCodeLanguage.test(language) ? attr("class", "language-" + language) : "";
      return `<pre><code${cls}>${esc(plainText(block))}</code></pre>${after()}`;
    }
    case "math":
      return `<div class="math">${esc(plainText(block))}</div>${after()}`;
    case "table":
      return table(block) + after();
    case "image": {
      const url = str(block, "url");
      const source = attachmentLink(block) || (isSafeAddress(url) ? url : "");
      const caption = str(block, "caption");
      const alt = caption || str(block, "name");
      const img = `<img${source ? attr("src", source) : ""}${attr("alt", alt)}>`;
      const figcaption = caption ? `<figcaption>${text(caption)}</figcaption>` : "";
      return `<figure class="attachment">${img}${figcaption}</figure>${after()}`;
    }
    case "file":
    case "video":
    case "audio": {
      const label = str(block, "name") || str(block, "caption") || str(block, "attachmentId");
      const href = attachmentLink(block);
      const link = href ? `<a${attr("href", href)}>${text(label)}</a>` : text(label);
      return `<p class="attachment ${block.type}">${link}</p>${after()}`;
    }
    case "embed": {
      const url = str(block, "url");
      const title = str(block, "title") || url;
      const inner =
        url && isSafeAddress(url)
          ? `<a class="embed"${attr("href", url)}>${text(title)}</a>`
          : text(title);
      return `<p class="embed">${inner}</p>${after()}`;
    }
    case "columnList":
      return `<div class="columns">${children(block)
        .map((column) => `<div class="column">${renderBlocks(children(column))}</div>`)
        .join("")}</div>`;
    case "database":
      return `<p class="database-placeholder">${kBlockHtmlTexts.databasePlaceholder}</p>`;
    case "tableOfContents":
    case "breadcrumb":
      return "";
    default:
      return (block.content ?? []).length > 0
        ? `<p>${inlineHtml(block.content)}</p>${after()}`
        : after().replace(/^\n/, "");
  }
}

/** Blocks as HTML, consecutive list items of one type gathered into one list. */
export function renderBlocks(blocks: readonly Block[]): string {
  const parts: string[] = [];
  for (let i = 0; i < blocks.length;) {
    const block = blocks[i]!;
    if (!block || typeof block !== "object") {
      i++;
      continue;
    }
    const listTag = kListTags[block.type];
    if (listTag) {
      const items: string[] = [];
      let j = i;
      while (j < blocks.length && blocks[j]?.type === block.type)
        items.push(listItem(blocks[j++]!));
      const cls = block.type === "checkListItem" ? attr("class", "task-list") : "";
      parts.push(`<${listTag}${cls}>\n${items.join("\n")}\n</${listTag}>`);
      i = j;
      continue;
    }
    const html = renderBlock(block);
    if (html !== "") parts.push(html);
    i++;
  }
  return parts.join("\n");
}

/** The whole page; `print` adds the page margins and the print rules. */
export function blockDocumentHtml(
  blocks: readonly Block[],
  title: string,
  options: { print?: boolean } = {},
): string {
  const style = options.print ? `${kDocumentStyle}\n${kPrintAdditions}` : kDocumentStyle;
  return [
    "<!doctype html>",
    '<html lang="en">',
    "<head>",
    '<meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    `<title>${esc(title)}</title>`,
    `<style>\n${style}\n</style>`,
    "</head>",
    "<body>",
    renderBlocks(blocks),
    "</body>",
    "</html>",
    "",
  ].join("\n");
}
