// Syntax-tree questions the commands ask. The tree is parsed to the end of the document when the
// parser can do so quickly; a huge note falls back to whatever is parsed so far.

import { ensureSyntaxTree, syntaxTree } from "@codemirror/language";
import type { EditorState } from "@codemirror/state";
import type { SyntaxNode, Tree } from "@lezer/common";

const kParseBudgetMs = 50;

export function treeOf(state: EditorState, budgetMs = kParseBudgetMs): Tree {
  return ensureSyntaxTree(state, state.doc.length, budgetMs) ?? syntaxTree(state);
}

/** The innermost node called `name` that holds both ends of from..to, if any. */
export function enclosingNode(
  state: EditorState,
  name: string,
  from: number,
  to: number,
): SyntaxNode | null {
  const tree = treeOf(state);
  for (const side of [1, -1] as const) {
    for (let node: SyntaxNode | null = tree.resolveInner(from, side); node; node = node.parent) {
      if (node.name === name && node.from <= from && to <= node.to) return node;
    }
  }
  return null;
}

/** The fenced code block around `pos`, if any. */
export const fencedCodeAt = (state: EditorState, pos: number): SyntaxNode | null =>
  enclosingNode(state, "FencedCode", pos, pos);
