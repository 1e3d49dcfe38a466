// The note's parse, carried on in short tasks right after a load or an edit until it reaches past
// the view. CodeMirror's own background parse takes a slice of an idle period at most every
// 100 ms; a note opened at a line far down (or a cursor moved there) waited seconds for the tree
// to reach it, and until then every key's transaction parsed on toward the view for up to 20 ms
// and live preview's block walk and inline pass parsed more. Here the parse advances 8 ms a
// frame, in a task of its own right after the frame is painted, so a key waits at most one slice
// and no frame waits for the parse (slices posted back to back kept WebKit from painting until
// the last); the tree is handed to the editor once it covers the view and the text after it, as
// the background parse hands it. This changes no tree, only when it is ready: what is drawn once
// idle is the same.

import { ensureSyntaxTree, language, syntaxTree } from "@codemirror/language";
import { ViewPlugin, type EditorView, type ViewUpdate } from "@codemirror/view";

/** One task's parse. */
export const kParseSliceMs = 8;
/** How far past the view the parse goes, as CodeMirror's own does. */
export const kParseAheadChars = 100_000;

export const parseAhead = ViewPlugin.fromClass(
  class {
    private channel: MessageChannel | null = null;
    private posted = false;
    constructor(readonly view: EditorView) {
      this.post();
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged) this.post();
    }
    private target(): number {
      const { state, viewport } = this.view;
      return Math.min(state.doc.length, viewport.to + kParseAheadChars);
    }
    private post() {
      const state = this.view.state;
      // Without a language there is nothing to parse.
      if (this.posted || !state.facet(language) || syntaxTree(state).length >= this.target())
        return;
      if (!this.channel) {
        this.channel = new MessageChannel();
        this.channel.port1.onmessage = () => this.slice();
      }
      this.posted = true;
      requestAnimationFrame(() => this.channel?.port2.postMessage(null));
    }
    private slice() {
      this.posted = false;
      if (!this.channel) return;
      const view = this.view;
      const tree = ensureSyntaxTree(view.state, this.target(), kParseSliceMs);
      // Done: the editor takes the tree as its background parse would hand it over.
      if (tree) {
        if (tree !== syntaxTree(view.state)) view.dispatch({});
        return;
      }
      this.post();
    }
    destroy() {
      this.channel?.port1.close();
      this.channel = null;
    }
  },
);
