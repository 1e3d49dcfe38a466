// The plain text a copy puts on the clipboard: the selection as this program's own Markdown,
// never the library's. A selection inside one block is its inline text alone (no heading or
// list marker), as the library does; code stays as typed.

import { toMarkdown } from "../docmodel";
import type { EditorBlock } from "./editor-types";
import { fromEditorBlocks } from "./from-editor";

/** `blocks` are the selected blocks cut to the selection; `withinOneBlock` when it starts and ends in one. */
export function copiedMarkdown(blocks: readonly EditorBlock[], withinOneBlock: boolean): string {
  const only = blocks[0];
  if (withinOneBlock && only) {
    if (only.type === "codeBlock")
      return Array.isArray(only.content)
        ? only.content.map((node) => ("text" in node ? (node.text ?? "") : "")).join("")
        : "";
    const inline: EditorBlock = {
      type: "paragraph",
      ...(only.content ? { content: only.content } : {}),
    };
    return toMarkdown(fromEditorBlocks([inline])).replace(/\n+$/, "");
  }
  return toMarkdown(fromEditorBlocks(blocks)).replace(/\n+$/, "");
}
