// A compact view of blocks for tables of cases: [type, text, props?, children?], with reader-made
// ids left out (keep-marked blocks show theirs as props.id).

import { isKeepType } from "../keep-markers";
import type { Block, InlineNode } from "../types";

export type Shape = [string, string, Record<string, unknown>?, Shape[]?];

/** Inline nodes as text: styles as markers ("*b*" bold, "/i/" italic, "`c`" code, ...). */
export function inlineText(nodes: readonly InlineNode[] | undefined): string {
  return (nodes ?? [])
    .map((node) => {
      if (node.type === "mention") return `{${node.kind}:${node.id}|${node.label}}`;
      if (node.type === "link") return `<${inlineText(node.content)}>(${node.href})`;
      const s = node.styles ?? {};
      let t = node.text;
      if (s.code) t = "`" + t + "`";
      if (s.strike) t = "~" + t + "~";
      if (s.underline) t = "_" + t + "_";
      if (s.italic) t = "/" + t + "/";
      if (s.bold) t = "*" + t + "*";
      return t;
    })
    .join("");
}

export function shape(blocks: readonly Block[]): Shape[] {
  return blocks.map((block) => {
    const props: Record<string, unknown> = { ...(block.props ?? {}) };
    if (isKeepType(block.type)) props.id = block.id;
    const out: Shape = [block.type, inlineText(block.content)];
    const children = block.children?.length ? shape(block.children) : undefined;
    if (Object.keys(props).length > 0 || children) out.push(props);
    if (children) out.push(children);
    return out;
  });
}
