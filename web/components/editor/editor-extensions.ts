// The CodeMirror extensions of the note surface: our keys first (they take precedence over the
// defaults), then the standard editing keys and history; the typed-text rules; Ctrl-click on
// links; the hidden search panel the find bar drives; and the compartments a mode switch, a
// read-only change, a placeholder or a file's language reconfigures without a new editor.

import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import {
  LanguageDescription,
  defaultHighlightStyle,
  syntaxHighlighting,
  syntaxTree,
} from "@codemirror/language";
import { highlightSelectionMatches, search } from "@codemirror/search";
import { Compartment, EditorState, Prec, type Extension } from "@codemirror/state";
import { EditorView, drawSelection, keymap, placeholder, type KeyBinding } from "@codemirror/view";
import {
  indentListOrCode,
  inputRule,
  linkFromSelection,
  outdentList,
  selectCodeBlock,
  continueList,
  tableTrigger,
  type Command,
} from "@/src/editor/commands";
import { lineSeparatorSlot } from "@/src/editor/load";
import { longLines } from "@/src/editor/long-lines";
import { noteMarkdown } from "@/src/editor/markdown-language";
import { kFormatCommands } from "@/src/editor/menu-commands";

export interface SurfaceKeyHandlers {
  openTable(): void;
  armPlainPaste(): void;
  /** Mod-Enter: the note's processing shortcut. */
  runProcessing(): void;
  /** Browser-only keys; in the shell the menu takes them first. */
  openFind(): void;
  toggleSource(): void;
  /** A Ctrl-click on a link target. */
  openLink(target: string): void;
}

/** The hidden search panel still gets a container: keep it out of the layout. */
const hiddenPanels = EditorView.theme({ ".cm-panels": { display: "none" } });

export const compartments = {
  language: new Compartment(),
  readOnly: new Compartment(),
  placeholder: new Compartment(),
  history: new Compartment(),
  mode: new Compartment(),
};

const runCommand = (command: Command) => (view: EditorView) => {
  const change = command(view.state);
  if (!change) return false;
  view.dispatch(change);
  return true;
};

export function surfaceKeymap(handlers: SurfaceKeyHandlers): KeyBinding[] {
  const format = (id: string) => runCommand(kFormatCommands[id]!);
  return [
    {
      key: "Enter",
      run: (view) => {
        const trigger = tableTrigger(view.state);
        if (trigger) {
          view.dispatch(trigger);
          handlers.openTable();
          return true;
        }
        return runCommand(continueList)(view);
      },
    },
    // Tab never leaves the editor: with nothing to indent it still does nothing.
    {
      key: "Tab",
      run: (view) => (runCommand(indentListOrCode)(view), true),
      shift: (view) => (runCommand(outdentList)(view), true),
    },
    { key: "Mod-Shift-v", run: () => (handlers.armPlainPaste(), false) },
    { key: "Mod-Alt-Shift-v", run: () => (handlers.armPlainPaste(), false) },
    { key: "Mod-b", run: format("fmt:bold") },
    { key: "Mod-i", run: format("fmt:italic") },
    { key: "Mod-e", run: format("fmt:code") },
    { key: "Mod-Shift-x", run: format("fmt:strike") },
    { key: "Mod-k", run: runCommand(linkFromSelection) },
    { key: "Ctrl-Shift-1", run: format("fmt:h1") },
    { key: "Ctrl-Shift-2", run: format("fmt:h2") },
    { key: "Ctrl-Shift-3", run: format("fmt:h3") },
    { key: "Mod-Shift-8", run: format("fmt:bullet") },
    { key: "Mod-Shift-7", run: format("fmt:numbered") },
    { key: "Ctrl-Shift-4", run: format("fmt:todo") },
    { key: "Mod-Shift-.", run: format("fmt:quote") },
    { key: "Mod-Shift-h", run: format("fmt:divider") },
    { key: "Mod-Alt-t", run: () => (handlers.openTable(), true) },
    { key: "Mod-a", run: runCommand(selectCodeBlock) },
    { key: "Mod-Enter", run: () => (handlers.runProcessing(), true) },
    { key: "Mod-f", run: () => (handlers.openFind(), true) },
    { key: "Ctrl-Shift-m", run: () => (handlers.toggleSource(), true) },
  ];
}

const kLinkTargetNodes = new Set(["URL", "Autolink"]);

/**
 * The link target under a position: a link's or image's URL, an autolink, or, anywhere on a
 * link's text, that link's URL.
 */
function linkTargetAt(view: EditorView, pos: number): string | null {
  for (
    let node: ReturnType<ReturnType<typeof syntaxTree>["resolveInner"]> | null = syntaxTree(
      view.state,
    ).resolveInner(pos, 1);
    node;
    node = node.parent
  ) {
    if (kLinkTargetNodes.has(node.name)) return view.state.sliceDoc(node.from, node.to);
    if (node.name === "Link") {
      const url = node.getChild("URL");
      return url ? view.state.sliceDoc(url.from, url.to) : null;
    }
  }
  return null;
}

/** Lines wrap unless the note holds one too long to wrap (`long-lines.ts`). */
const wrapUnlessLongLines: Extension = [
  longLines,
  EditorView.contentAttributes.compute([longLines], (state): Record<string, string> =>
    state.field(longLines) ? {} : { class: "cm-lineWrapping" },
  ),
];

/** An empty div: the editor's search runs, its panel stays out of sight behind our find bar. */
const hiddenSearchPanel = () => {
  const dom = document.createElement("div");
  dom.className = "cm-hidden-search";
  dom.hidden = true;
  return { dom, top: true };
};

export function noteExtensions(
  handlers: SurfaceKeyHandlers,
  initial: { readOnly: boolean; placeholder: string; language: Extension },
): Extension {
  return [
    Prec.highest(keymap.of(surfaceKeymap(handlers))),
    keymap.of([...defaultKeymap, ...historyKeymap]),
    compartments.history.of(history()),
    lineSeparatorSlot.of([]),
    compartments.language.of(initial.language),
    compartments.mode.of([]),
    compartments.readOnly.of([
      EditorState.readOnly.of(initial.readOnly),
      EditorView.editable.of(!initial.readOnly),
    ]),
    compartments.placeholder.of(initial.placeholder ? placeholder(initial.placeholder) : []),
    // Markdown's own highlighting is the mode's (compartments.mode); this covers what it leaves.
    syntaxHighlighting(defaultHighlightStyle, { fallback: true }),
    hiddenPanels,
    EditorState.allowMultipleSelections.of(true),
    drawSelection(),
    wrapUnlessLongLines,
    search({ createPanel: hiddenSearchPanel }),
    highlightSelectionMatches(),
    EditorView.inputHandler.of((view, from, to, text) => {
      const change = inputRule(view.state, from, to, text);
      if (!change) return false;
      view.dispatch(change);
      return true;
    }),
    // Before live preview's own press handling: that hides a revealed target as the button goes
    // down, and the point would then lie on other text.
    Prec.highest(
      EditorView.domEventHandlers({
        mousedown(event, view) {
          if (!(event.ctrlKey || event.metaKey) || event.button !== 0) return false;
          const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
          const target = pos === null ? null : linkTargetAt(view, pos);
          if (target === null) return false;
          event.preventDefault();
          handlers.openLink(target);
          return true;
        },
      }),
    ),
  ];
}

// The language data (fenced code, file names) starts loading when the surface mounts, before a
// note opens; a note's Markdown does not wait for it. A fenced block parsed before it arrived
// gets its highlighting when it is next edited, rather than the whole note being parsed again.
let languageData: readonly LanguageDescription[] | null = null;
export const loadLanguageData = (): Promise<readonly LanguageDescription[]> =>
  import("@codemirror/language-data").then(({ languages }) => (languageData = languages));

const fencedLanguage = (info: string) =>
  languageData ? LanguageDescription.matchLanguageName(languageData, info, true) : null;

/** Markdown for notes, built once: reconfiguring with it again changes nothing. */
export const noteLanguage: Extension = noteMarkdown(fencedLanguage);

export function readOnlyExtension(readOnly: boolean): Extension {
  return [EditorState.readOnly.of(readOnly), EditorView.editable.of(!readOnly)];
}
