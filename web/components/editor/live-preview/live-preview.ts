// The editor's two modes as one extension each, for the surface's mode compartment. Both hide
// private-use markers (atomic, so the cursor never stops inside one) and give code tokens their
// classes. Live preview adds the block field, the inline plugin over the visible ranges, the
// vertical moves around rendered blocks and the rendering's styles.

import { syntaxHighlighting } from "@codemirror/language";
import { EditorSelection, Prec, StateEffect, type Extension } from "@codemirror/state";
import {
  Decoration,
  EditorView,
  ViewPlugin,
  keymap,
  type DecorationSet,
  type ViewUpdate,
} from "@codemirror/view";
import { blockPreviewField, type BlockWidgets } from "@/src/editor/live-preview/block-decorations";
import { anchorInside } from "@/src/editor/live-preview/edit-tests";
import {
  codeTokenHighlighter,
  livePreviewHighlight,
  sourceHighlight,
} from "@/src/editor/live-preview/highlight";
import {
  buildInlineDecorations,
  kResultCardBelowPx,
} from "@/src/editor/live-preview/inline-decorations";
import { markerRanges } from "@/src/editor/live-preview/markers";
import { verticalLanding } from "@/src/editor/live-preview/preview-edits";
import { CodeWidget, HiddenHtmlWidget } from "./code-widget";
import { DiagramWidget } from "./diagram-widget";
import { inlineWidgets } from "./inline-widgets";
import { livePreviewTheme } from "./preview-theme";
import { TableWidget } from "./table-widget";

export type EditorMode = "preview" | "source";

export interface PreviewHooks {
  /** A link target clicked in a rendered block; the surface's link opening checks it. */
  openLink(target: string): void;
}

const kHideMarker = Decoration.replace({});

const markerPlugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = this.build(view);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged) this.decorations = this.build(update.view);
    }
    build(view: EditorView): DecorationSet {
      const ranges = [];
      for (const { from, to } of view.visibleRanges) {
        for (const marker of markerRanges(view.state.sliceDoc(from, to)))
          ranges.push(kHideMarker.range(from + marker.from, from + marker.to));
      }
      return Decoration.set(ranges, true);
    }
  },
  {
    decorations: (plugin) => plugin.decorations,
    provide: (plugin) =>
      EditorView.atomicRanges.of((view) => view.plugin(plugin)?.decorations ?? Decoration.none),
  },
);

const isNarrow = () =>
  window.innerWidth < kResultCardBelowPx || window.matchMedia("(pointer: coarse)").matches;

/** The mouse button went down or up in the editor: the inline edit test changes. */
const mouseButton = StateEffect.define<boolean>();

const inlinePlugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    mouseDown = false;
    narrow = isNarrow();
    constructor(readonly view: EditorView) {
      this.decorations = this.build();
    }
    update(update: ViewUpdate) {
      let mouse = false;
      for (const tr of update.transactions)
        for (const effect of tr.effects)
          if (effect.is(mouseButton)) {
            this.mouseDown = effect.value;
            mouse = true;
          }
      // A window resize shows as a geometry change; only crossing the card width matters.
      const narrowed = update.geometryChanged && isNarrow() !== this.narrow;
      if (narrowed) this.narrow = !this.narrow;
      if (
        update.docChanged ||
        update.selectionSet ||
        update.viewportChanged ||
        update.focusChanged ||
        mouse ||
        narrowed
      )
        this.decorations = this.build();
    }
    build(): DecorationSet {
      const view = this.view;
      return buildInlineDecorations(
        view.state,
        view.visibleRanges,
        { focused: view.hasFocus, mouseDown: this.mouseDown, narrow: this.narrow },
        inlineWidgets,
      );
    }
  },
  {
    decorations: (plugin) => plugin.decorations,
    eventHandlers: {
      mousedown(event, view) {
        if (event.button !== 0) return;
        view.dispatch({ effects: mouseButton.of(true) });
        const up = () => {
          window.removeEventListener("mouseup", up);
          if (view.dom.isConnected) view.dispatch({ effects: mouseButton.of(false) });
        };
        window.addEventListener("mouseup", up);
      },
    },
  },
);

function previewExtension(hooks: PreviewHooks): Extension {
  const widgets: BlockWidgets = {
    code: (info, code) => new CodeWidget(info, code),
    diagram: (code) => new DiagramWidget(code),
    html: () => new HiddenHtmlWidget(),
    table: (source) => new TableWidget(source, (target) => hooks.openLink(target)),
  };
  const field = blockPreviewField(widgets);
  const vertical = (forward: boolean) => (view: EditorView) => {
    const selection = view.state.selection;
    if (selection.ranges.length > 1 || !selection.main.empty) return false;
    const preview = view.state.field(field, false);
    if (!preview) return false;
    const head = selection.main.head;
    const moved = view.moveVertically(selection.main, forward);
    const doc = view.state.doc;
    const revealed = preview.scan.blocks
      .filter(
        (b) =>
          (b.kind === "code" || b.kind === "diagram") && anchorInside(view.state, b.from, b.to),
      )
      .map((b) => ({
        first: doc.lineAt(b.from).number,
        last: doc.lineAt(b.to).number,
        closed: b.closed,
      }));
    const landing = verticalLanding(
      view.state,
      head,
      moved.head,
      forward,
      preview.rendered,
      revealed,
    );
    if (landing === null) return false;
    view.dispatch({
      selection: EditorSelection.cursor(landing),
      scrollIntoView: true,
      userEvent: "select",
    });
    return true;
  };
  return [
    Prec.highest(
      keymap.of([
        { key: "ArrowDown", run: vertical(true) },
        { key: "ArrowUp", run: vertical(false) },
      ]),
    ),
    field,
    inlinePlugin,
    syntaxHighlighting(livePreviewHighlight),
    livePreviewTheme,
  ];
}

/** The mode compartment's content. */
export function editorMode(mode: EditorMode, hooks: PreviewHooks): Extension {
  return [
    EditorView.editorAttributes.of({
      class: mode === "source" ? "cm-source-view" : "cm-live-preview",
    }),
    markerPlugin,
    syntaxHighlighting(codeTokenHighlighter),
    mode === "source" ? syntaxHighlighting(sourceHighlight) : previewExtension(hooks),
  ];
}
