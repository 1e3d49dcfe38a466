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
    code.startsWith("`") ||
    code.endsWith("`") ||
    (code.startsWith(" ") && code.endsWith(" ") && code.trim() !== "");
  return pad ? `${fence} ${code} ${fence}` : fence + code + fence;
}

export function writeTextNode(node: TextNode): string {
  if (node.text === "") return "";
  const styles = node.styles ?? {};
  let out = styles.code ? codeSpan(node.text) : escapeMarkdownText(node.text);
  if (styles.strike) out = `~~${out}~~`;
  if (styles.underline) out = `<u>${out}</u>`;
  if (styles.italic) out = wrap(out, "_", "*");
  if (styles.bold) out = wrap(out, "**", "__");
  return out;
}

/** Whether `text` holds `delimiter` where no backslash escapes it (only code spans can). */
function holdsUnescaped(text: string, delimiter: string): boolean {
  for (let k = 0; k < text.length; k++) {
    if (text[k] === "\\") k++;
    else if (text.startsWith(delimiter, k)) return true;
  }
  return false;
}

/**
 * Wraps in the usual delimiter, or in the other one when code inside holds the usual one, which
 * would close the style early.
 */
function wrap(inner: string, usual: string, other: string): string {
  const mark = holdsUnescaped(inner, usual) && !holdsUnescaped(inner, other) ? other : usual;
  return mark + inner + mark;
}

/** Whether a target ends in an odd run of backslashes, which would escape what follows it. */
function endsEscaping(target: string): boolean {
  let run = 0;
  for (let k = target.length - 1; k >= 0 && target[k] === "\\"; k--) run++;
  return run % 2 === 1;
}

/** The reader ends a "<...>" target at the first unescaped ">)". */
function fitsAngles(target: string): boolean {
  for (let k = 0; k < target.length; k++) {
    if (target[k] === "\\") k++;
    else if (target[k] === ">" && target[k + 1] === ")") return false;
  }
  return !endsEscaping(target);
}

/** The reader ends a bare target at the ")" that balances the opening "(". */
function fitsBalanced(target: string): boolean {
  if (target.startsWith("<")) return false;
  let depth = 0;
  for (let k = 0; k < target.length; k++) {
    const c = target[k];
    if (c === "\\") k++;
    else if (c === "(") depth++;
    else if (c === ")" && --depth < 0) return false;
  }
  return depth === 0 && !endsEscaping(target);
}

/** A link target in a form the reader takes back whole. */
export function writeTarget(target: string): string {
  if (!/[\s()<>\\]/.test(target)) return target;
  if (fitsAngles(target)) return `<${target}>`;
  return fitsBalanced(target) ? target : `<${target}>`;
}

/** A media line's target: everything up to its closing ")", less enclosing "<" and ">". */
export function writeMediaTarget(target: string): string {
  return /[\s()<>]/.test(target) ? `<${target}>` : target;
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

export function writeInline(
  nodes: readonly InlineNode[] | undefined,
  options: ToMarkdownOptions,
): string {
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
export function writeLineText(
  nodes: readonly InlineNode[] | undefined,
  options: ToMarkdownOptions,
): string {
  const text = writeInline(nodes, options);
  if (text === "") return text;
  const leads = /^\s/.test(text);
  let out = leads ? "\\" + text : text;
  if ((text.length > 1 || !leads) && /\s$/.test(text))
    out = out.slice(0, -1) + "\\" + out.slice(-1);
  return out;
}
