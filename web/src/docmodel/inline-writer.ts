// Writing inline nodes back to Markdown the reader reads to the same nodes.

import { kDateId } from "./keep-markers";
import type { InlineNode, LinkNode, MentionNode, TextNode, ToMarkdownOptions } from "./types";

/** Backslash before each character the inline reader would take as syntax. */
export function escapeMarkdownText(text: string): string {
  return text.replace(/[\\*_`[\]~<]/g, "\\$&").replace(/@(?=\d{4}-\d{2}-\d{2})/g, "\\@");
}

/** Backslash before each character that would end a mention's id or label. */
export function escapeWikiText(text: string): string {
  return text.replace(/[\\|\]]/g, "\\$&");
}

function codeSpan(code: string): string {
  let longest = 0;
  for (const run of code.match(/`+/g) ?? []) longest = Math.max(longest, run.length);
  const fence = "`".repeat(longest + 1);
  const pad =
    code.startsWith("`") || code.endsWith("`") || (code.startsWith(" ") && code.endsWith(" ") && code.trim() !== "");
  return pad ? `${fence} ${code} ${fence}` : fence + code + fence;
}

export function writeTextNode(node: TextNode): string {
  if (node.text === "") return "";
  const styles = node.styles ?? {};
  let out = styles.code ? codeSpan(node.text) : escapeMarkdownText(node.text);
  if (styles.strike) out = `~~${out}~~`;
  if (styles.underline) out = `<u>${out}</u>`;
  if (styles.italic) out = `_${out}_`;
  if (styles.bold) out = `**${out}**`;
  return out;
}

/** A link target in the form the reader takes back whole. */
export function writeTarget(target: string): string {
  return /[\s()<>\\]/.test(target) ? `<${target}>` : target;
}

function writeLink(node: LinkNode): string {
  return `[${node.content.map(writeTextNode).join("")}](${writeTarget(node.href)})`;
}

function writeMention(node: MentionNode, options: ToMarkdownOptions): string {
  const replaced = options.mention?.(node);
  if (replaced !== undefined && replaced !== null) return replaced;
  const label = node.label ?? node.id;
  // "@date" has no label of its own, so a date mention with another label keeps the long form.
  if (node.kind === "date" && kDateId.test(node.id) && label === node.id) return "@" + node.id;
  return `[[${node.kind}:${escapeWikiText(node.id)}|${escapeWikiText(label)}]]`;
}

export function writeInline(nodes: readonly InlineNode[] | undefined, options: ToMarkdownOptions): string {
  if (!nodes) return "";
  let out = "";
  for (const node of nodes) {
    if (node.type === "text") out += writeTextNode(node);
    else if (node.type === "link") out += writeLink(node);
    else if (node.type === "mention") out += writeMention(node, options);
  }
  return out;
}

/**
 * Inline text that stands at a line's start and end: the reader trims lines, so white space at
 * either end is kept with a backslash before it.
 */
export function writeLineText(nodes: readonly InlineNode[] | undefined, options: ToMarkdownOptions): string {
  const text = writeInline(nodes, options);
  if (text === "") return text;
  const leads = /^\s/.test(text);
  let out = leads ? "\\" + text : text;
  if ((text.length > 1 || !leads) && /\s$/.test(text)) out = out.slice(0, -1) + "\\" + out.slice(-1);
  return out;
}
