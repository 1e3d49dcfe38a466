// Which link and image addresses rendered HTML may keep: relative ones and http, https and
// mailto. Checked on the HTML tree, where character references are already decoded, after
// removing the control and space characters a browser would skip inside a scheme.

import type { Element, Root } from "hast";
import { walk } from "./tree-walk";

export function isSafeUrl(value: string): boolean {
  const compact = value.replace(/[\u0000-\u0020]/g, "");
  const colon = compact.indexOf(":");
  if (colon < 0) return true;
  const pathStart = compact.search(/[/?#]/);
  if (pathStart >= 0 && pathStart < colon) return true;
  return /^(?:https?|mailto)$/i.test(compact.slice(0, colon));
}

/** Removes every unsafe `href` of an `a` and `src` of an `img`. */
export function dropUnsafeUrls(tree: Root): void {
  for (const node of walk<{ type: string }>(tree)) {
    if (node.type !== "element") continue;
    const element = node as Element;
    const name = element.tagName === "a" ? "href" : element.tagName === "img" ? "src" : null;
    if (!name || !element.properties || !(name in element.properties)) continue;
    const value = element.properties[name];
    if (!isSafeUrl(Array.isArray(value) ? value.join(" ") : String(value ?? "")))
      delete element.properties[name];
  }
}
