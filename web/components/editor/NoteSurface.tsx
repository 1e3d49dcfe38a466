"use client";

// The note surface: one CodeMirror editor for the surface's life. Opening another note replaces
// the whole text in one transaction that is not an edit; a mode, read-only or language change
// reconfigures a compartment. Edits go to the autosave, which writes through the `target` the
// owner hands in (the folder note write, or a note record). The owner reaches the surface
// through its handle: menu ids, the leave check, the outline jump.

import { history } from "@codemirror/commands";
import { LanguageDescription } from "@codemirror/language";
import { EditorState } from "@codemirror/state";
import { EditorView, placeholder } from "@codemirror/view";
import { useCallback, useEffect, useImperativeHandle, useRef, useState, type Ref } from "react";
import {
  confirmLeave as confirmLeaveWith,
  createAutosave,
  kLeaveTexts,
  type Autosave,
  type SaveOutcome,
  type SaveTarget,
} from "@/src/base/autosave";
import { jumpToLine, toolbarLink, toolbarWrap } from "@/src/editor/commands";
import { formatDataFile } from "@/src/editor/data-format";
import { kLargeNoteTexts, largeNoteMode, loadPieces } from "@/src/editor/large-note";
import {
  appendPiece,
  isUserEdit,
  kLoadingNote,
  loadNoteTransaction,
  noteText,
} from "@/src/editor/load";
import { longLines, textHasLongLine } from "@/src/editor/long-lines";
import { kFormatCommands, isSurfaceAction } from "@/src/editor/menu-commands";
import {
  createPlainPasteArm,
  isAppBlankName,
  pasteIntoEmptyNote,
  plainPasteText,
  type EmptyNotePasteDeps,
} from "@/src/editor/paste";
import {
  findQueryFromSelection,
  kModeToasts,
  readSourceView,
  writeSourceView,
} from "@/src/editor/surface-prefs";
import { insertTable } from "@/src/editor/table";
import { outlineOf } from "@/src/editor/outline";
import { deriveTitle } from "@/src/docmodel";
import { fileKind, fileName } from "@/src/base/file-kinds";
import { detectPlatform } from "@/src/native";
import type { BlockSurfaceHandle } from "../blocks/BlockSurface";
import { NoteBlocks, type NoteBlocksProps } from "../blocks/NoteBlocks";
import { textChange } from "@/src/blocks/small-parts";
import { DataFileAction } from "./DataFileAction";
import {
  compartments,
  loadLanguageData,
  noteExtensions,
  noteLanguage,
  readOnlyExtension,
} from "./editor-extensions";
import { FindBar } from "./FindBar";
import { FormattingBar, kFormattingBarBelowPx } from "./FormattingBar";
import { InsertTableDialog } from "./InsertTableDialog";
import { editorMode } from "./live-preview/live-preview";
import { SelectionToolbar, kSelectionToolbarMaxLines } from "./SelectionToolbar";

/** The note the surface shows. A new `key` is another note. */
export interface SurfaceNote {
  key: string;
  /** The file's path inside its folder, or null for a tab with no file yet. */
  path: string | null;
  text: string;
  readOnly: boolean;
  /** The note's id, for the block editor's links and mentions. */
  id?: string | null;
}

export interface NoteSurfaceHandle {
  /** Runs a menu id; false when it is not the surface's. */
  runMenuCommand(id: string): boolean;
  /** Saves the pending edit; true to go on leaving, false to stay. */
  confirmLeave(): Promise<boolean>;
  /** Moves to a heading's line (1-based) and scrolls it to the top. */
  jumpToLine(line: number): void;
  /** The current text, as it would be saved. */
  text(): string;
  /** Puts the keyboard focus back in the editor. */
  focus(): void;
  /** Whether an input method is composing a character. */
  composing(): boolean;
}

export interface NoteSurfaceProps {
  note: SurfaceNote;
  /** Where edits are saved. */
  target: SaveTarget;
  placeholder: string;
  /** The native yes/no question; true for yes. */
  ask(question: string): Promise<boolean>;
  /** Opens a link target (already checked) outside the app. */
  openLink(target: string): void;
  /** For an empty note: makes the pasted note, removes the blank one. Without it, paste is plain. */
  emptyPaste?: Omit<EmptyNotePasteDeps, "fillNote">;
  /** A failed save, with the store's message. */
  onSaveFailed?(message: string | null): void;
  /** The title a note the app named follows as the user types. */
  onTitleChange?(title: string): void;
  /** Mod-Enter. */
  onProcessingShortcut?(): void;
  /** Every user edit, before its save is scheduled. */
  onEdit?(): void;
  /** The text of the note with this key is in the editor. */
  onLoaded?(key: string): void;
  /** The block editor's note links and mention chips (plain browser, live preview). */
  blocks?: Pick<NoteBlocksProps, "searchNotes" | "openNote" | "navigate">;
  ref?: Ref<NoteSurfaceHandle>;
}

const clock = {
  after(ms: number, action: () => void) {
    const timer = setTimeout(action, ms);
    return () => clearTimeout(timer);
  },
};

const plainPaste = createPlainPasteArm(clock);

/** Between the two: the note's text has arrived from the native side. */
export const kNoteReadMark = "orvane:note-read";
export const kNoteShownMark = "orvane:note-shown";

/** Runs after the next frame has been painted. */
function afterNextPaint(action: () => void) {
  requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => action();
    channel.port2.postMessage(null);
  });
}
/** After the plain-paste keys, a paste event that has not come by now will not come. */
const kNoPasteEventMs = 120;
const kHeadingGoneText = "Couldn't find that heading — it may have changed.";
const kTitleInput = 2000;

/**
 * Puts the rest of a read-only note into the editor, one piece per task; stops when `live`
 * answers false (another note opened). `appending` is true until the last piece is in.
 */
function appendPieces(
  view: EditorView,
  pieces: string[],
  live: () => boolean,
  appending: (busy: boolean) => void,
) {
  appending(true);
  let next = 0;
  const step = () => {
    if (!live()) return appending(false);
    view.dispatch(appendPiece(view.state, pieces[next++]!));
    if (next < pieces.length) setTimeout(step, 0);
    else appending(false);
  };
  setTimeout(step, 0);
}

function useNarrowWindow(): boolean {
  const [narrow, setNarrow] = useState(false);
  useEffect(() => {
    const media = window.matchMedia(`(max-width: ${kFormattingBarBelowPx - 0.02}px)`);
    const update = () => setNarrow(media.matches);
    update();
    media.addEventListener("change", update);
    return () => media.removeEventListener("change", update);
  }, []);
  return narrow;
}

export function NoteSurface(props: NoteSurfaceProps) {
  const { note } = props;
  const host = useRef<HTMLDivElement>(null);
  const [view, setView] = useState<EditorView | null>(null);
  const autosave = useRef<Autosave | null>(null);
  const latest = useRef(props);
  latest.current = props;
  const [tableOpen, setTableOpen] = useState(false);
  const [findQuery, setFindQuery] = useState<string | null>(null);
  const [barHidden, setBarHidden] = useState(false);
  const [toast, setToast] = useState<string | null>(null);
  const [toolbar, setToolbar] = useState<{ top: number; left: number } | null>(null);
  const [formatUnavailable, setFormatUnavailable] = useState(false);
  const [sourceView, setSourceView] = useState(false);
  const [appending, setAppending] = useState(false);
  const narrow = useNarrowWindow();
  const kind = note.path === null ? "note" : fileKind(note.path);
  // A note too large to edit opens read-only, or not at all; its file is never written from here.
  const large = largeNoteMode(note.text.length);
  const readOnly = note.readOnly || large !== "edit";
  // Read-only by size still moves, selects, finds and copies: every change but the next load is
  // refused, whatever input path it takes.
  const readOnlyExtensions = [
    readOnlyExtension(note.readOnly),
    large !== "edit"
      ? [
          EditorState.readOnly.of(true),
          EditorState.changeFilter.of(
            (tr) => !tr.docChanged || tr.annotation(kLoadingNote) === true,
          ),
        ]
      : [],
  ];
  // In a plain browser, live preview of a note is the block editor, over the same text and save.
  const [plainBrowser, setPlainBrowser] = useState(false);
  useEffect(() => setPlainBrowser(detectPlatform() === "web"), []);
  const [loadedKey, setLoadedKey] = useState<string | null>(null);
  const [modeLoads, setModeLoads] = useState(0);
  const blockHandle = useRef<BlockSurfaceHandle | null>(null);
  const blockMode = plainBrowser && !sourceView && kind === "note" && large === "edit";

  const showToast = useCallback((text: string) => {
    setToast(text);
    setTimeout(() => setToast((shown) => (shown === text ? null : shown)), 2500);
  }, []);

  // The editor, once per surface.
  useEffect(() => {
    void loadLanguageData().catch(() => undefined);
    const coarse = window.matchMedia("(pointer: coarse)").matches;
    const editor = new EditorView({
      parent: host.current!,
      extensions: [
        noteExtensions(
          {
            openTable: () => setTableOpen(true),
            armPlainPaste: () => {
              plainPaste.arm();
              // WebKitGTK may send no paste for these keys: read the clipboard ourselves.
              setTimeout(() => {
                if (!plainPaste.armed() || !navigator.clipboard?.readText) return;
                void navigator.clipboard.readText().then(
                  (text) => {
                    if (plainPaste.take())
                      editor.dispatch(editor.state.replaceSelection(plainPasteText(text)), {
                        userEvent: "input.paste",
                        scrollIntoView: true,
                      });
                  },
                  () => undefined,
                );
              }, kNoPasteEventMs);
            },
            runProcessing: () => latest.current.onProcessingShortcut?.(),
            openFind: () => openFind(editor),
            toggleSource: () => toggleSource(),
            openLink: (target) => latest.current.openLink(target),
          },
          {
            readOnly: note.readOnly,
            placeholder: props.placeholder,
            language: kind === "note" ? noteLanguage : [],
          },
        ),
        EditorView.updateListener.of((update) => {
          if (update.transactions.some(isUserEdit)) {
            const state = update.state;
            latest.current.onEdit?.();
            autosave.current?.edit(() => noteText(state));
            const path = latest.current.note.path;
            if (isAppBlankName(path) && (path === null || fileKind(path) === "note"))
              latest.current.onTitleChange?.(deriveTitle(state.doc.sliceString(0, kTitleInput)));
          }
          if (update.selectionSet || update.docChanged || update.geometryChanged) {
            const main = update.state.selection.main;
            const lines = main.empty
              ? 0
              : update.state.doc.lineAt(main.to).number -
                update.state.doc.lineAt(main.from).number +
                1;
            if (coarse || main.empty || lines > kSelectionToolbarMaxLines || !update.view.hasFocus)
              setToolbar(null);
            else {
              const at = update.view.coordsAtPos(main.from);
              const box = host.current?.getBoundingClientRect();
              setToolbar(
                at && box
                  ? { top: at.top - box.top - 40, left: Math.max(0, at.left - box.left) }
                  : null,
              );
            }
          }
        }),
        EditorView.domEventHandlers({
          paste(event, view) {
            const data = event.clipboardData;
            if (plainPaste.take()) {
              event.preventDefault();
              view.dispatch(
                view.state.replaceSelection(plainPasteText(data?.getData("text/plain") ?? "")),
                { userEvent: "input.paste", scrollIntoView: true },
              );
              return true;
            }
            const empty = latest.current.emptyPaste;
            if (view.state.doc.length !== 0 || !empty || view.state.readOnly || !data) return false;
            event.preventDefault();
            // Only strings leave the clipboard: its HTML is read as a tree, never put into the page.
            const clipboard = { html: data.getData("text/html"), text: data.getData("text/plain") };
            void pasteIntoEmptyNote(clipboard, latest.current.note.path, {
              ...empty,
              fillNote: async (markdown) => {
                view.dispatch({
                  changes: { from: 0, to: view.state.doc.length, insert: markdown },
                  userEvent: "input.paste",
                });
                await autosave.current?.flush();
              },
            }).then((outcome) => {
              if (!outcome.ok) showToast(outcome.message);
            });
            return true;
          },
        }),
      ],
    });
    setView(editor);
    return () => {
      editor.destroy();
      setView(null);
    };
    // The editor lives as long as the surface; later prop changes reach it through compartments.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Opening a note: the pending save of the one before runs first.
  useEffect(() => {
    if (!view) return;
    const previous = autosave.current;
    // Each note's saves go to that note's own target, even when they run after another opened.
    const noteTarget = latest.current.target;
    const saver = createAutosave({
      clock,
      target: noteTarget,
      onFailed: (message) => latest.current.onSaveFailed?.(message),
    });
    let live = true;
    void (async () => {
      if (previous) {
        await previous.flush();
        previous.dispose();
      }
      if (!live) return;
      autosave.current = saver;
      view.dispatch({ effects: compartments.history.reconfigure([]) });
      const opened = latest.current.note.text;
      const mode = largeNoteMode(opened.length);
      // A read-only note goes in a piece at a time, the window answering in between.
      const [first = "", ...rest] = mode === "read-only" ? loadPieces(opened) : [opened];
      const load = loadNoteTransaction(view.state, mode === "refused" ? "" : first);
      const opening = {
        ...load,
        effects: [load.effects ?? [], compartments.history.reconfigure(history())].flat(),
      };
      // The editor learns that lines no longer wrap only when it next measures; loaded into a
      // wrapping editor, a long line's first frame drew 10,000 characters either side of the
      // view, every mark of them (a quarter of a second or more for a line of links). A new
      // state is laid out from its own wrapping at once.
      if (mode !== "refused" && !view.state.field(longLines) && textHasLongLine(first))
        view.setState(view.state.update(opening).state);
      else view.dispatch(opening);
      // Only an editable note is ever saved; the others hand back the text that was read.
      saver.load(mode === "edit" ? noteText(view.state) : opened);
      if (rest.length > 0) appendPieces(view, rest, () => live, setAppending);
      latest.current.onLoaded?.(latest.current.note.key);
      setLoadedKey(latest.current.note.key);
      afterNextPaint(() => performance.mark(kNoteShownMark));
      setFormatUnavailable(false);
      host.current?.classList.remove("note-fade-in");
      void host.current?.offsetWidth;
      host.current?.classList.add("note-fade-in");
    })();
    return () => {
      live = false;
    };
    // A note is loaded once per key: its later text comes from the editor, not from the owner.
  }, [view, note.key]);

  useEffect(() => {
    view?.dispatch({ effects: compartments.readOnly.reconfigure(readOnlyExtensions) });
    // The extensions follow these two values alone.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [view, note.readOnly, large]);

  useEffect(() => {
    if (!view) return;
    view.dispatch({
      effects: compartments.placeholder.reconfigure(
        props.placeholder ? placeholder(props.placeholder) : [],
      ),
    });
  }, [view, props.placeholder]);

  // Notes use Markdown; other text files the language their name gives, once it has loaded.
  useEffect(() => {
    if (!view) return;
    let live = true;
    // A note too large to edit is shown as plain text: parsing and drawing its markup would cost
    // as much again as the text.
    if (kind === "note" && large === "edit") {
      view.dispatch({ effects: compartments.language.reconfigure(noteLanguage) });
      return;
    }
    view.dispatch({ effects: compartments.language.reconfigure([]) });
    if (large !== "edit") return;
    void loadLanguageData().then(
      (languages) => {
        if (!live) return;
        const description = note.path
          ? LanguageDescription.matchFilename(languages, fileName(note.path))
          : null;
        void description?.load().then(
          (support) =>
            live && view.dispatch({ effects: compartments.language.reconfigure(support) }),
          () => undefined,
        );
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [view, kind, note.path, large]);

  // Read once when the page starts; the editor's own key handlers reach it through the ref.
  const sourceViewNow = useRef(false);
  useEffect(() => {
    sourceViewNow.current = readSourceView(window.localStorage);
    setSourceView(sourceViewNow.current);
  }, []);
  // Under the block editor the text editor is hidden: it holds the text and draws no preview.
  useEffect(() => {
    view?.dispatch({
      effects: compartments.mode.reconfigure(
        editorMode(
          sourceView || kind !== "note" || blockMode || large !== "edit" ? "source" : "preview",
          { openLink: (target) => latest.current.openLink(target) },
        ),
      ),
    });
  }, [view, sourceView, kind, blockMode, large]);

  const openFind = (editor: EditorView) => {
    const main = editor.state.selection.main;
    setFindQuery(findQueryFromSelection(editor.state.sliceDoc(main.from, main.to)) ?? "");
  };
  const toggleSource = () => {
    const next = !sourceViewNow.current;
    sourceViewNow.current = next;
    blockHandle.current?.flush();
    writeSourceView(window.localStorage, next);
    setSourceView(next);
    setModeLoads((count) => count + 1);
    showToast(next ? kModeToasts.source : kModeToasts.preview);
  };

  const runMenuCommand = (id: string): boolean => {
    if (!view) return false;
    const command = kFormatCommands[id];
    if (command) {
      if (!view.state.readOnly) {
        const change = command(view.state);
        if (change) view.dispatch(change);
      }
      view.focus();
      return true;
    }
    if (!isSurfaceAction(id)) return false;
    if (id === "insert-table") setTableOpen(true);
    else if (id === "find-note") openFind(view);
    else if (id === "toggle-source") toggleSource();
    else {
      blockHandle.current?.flush();
      void autosave.current
        ?.flush()
        .then((outcome: SaveOutcome) => outcome.ok && showToast(kLeaveTexts.saved));
    }
    return true;
  };

  useImperativeHandle(props.ref, () => ({
    runMenuCommand,
    confirmLeave: () =>
      (blockHandle.current?.flush(), autosave.current)
        ? confirmLeaveWith({ autosave: autosave.current, clock, ask: (q) => latest.current.ask(q) })
        : Promise.resolve(true),
    jumpToLine(line) {
      if (!view) return;
      if (blockHandle.current) {
        const index = outlineOf(noteText(view.state)).findIndex((heading) => heading.line === line);
        if (index < 0 || !blockHandle.current.jumpToHeading(index)) showToast(kHeadingGoneText);
        return;
      }
      const change = jumpToLine(view.state, line);
      view.dispatch({
        ...change,
        effects: EditorView.scrollIntoView(
          view.state.doc.line(Math.min(Math.max(1, line), view.state.doc.lines)).from,
          { y: "start" },
        ),
      });
      view.focus();
    },
    text: () => {
      blockHandle.current?.flush();
      // A note not edited here (too large, or not put into the editor at all) is the text that
      // was read, never a part of it.
      if (!view || largeNoteMode(latest.current.note.text.length) !== "edit")
        return latest.current.note.text;
      return noteText(view.state);
    },
    focus: () => view?.focus(),
    composing: () => view?.composing ?? false,
  }));

  // Another part of the page (the "/table" rule of a block, a menu of its own) asks for the dialog.
  useEffect(() => {
    const open = () => setTableOpen(true);
    window.addEventListener("orvane4:insert-table", open);
    return () => window.removeEventListener("orvane4:insert-table", open);
  }, []);

  const formatNow = async () => {
    if (!view || note.path === null) return;
    try {
      const answer = await formatDataFile(note.path, noteText(view.state));
      if (!answer.ok) return showToast(`${answer.line}:${answer.column}`);
      if (!answer.changed) return;
      view.dispatch({
        changes: { from: 0, to: view.state.doc.length, insert: answer.body },
        userEvent: "input.format",
      });
      await autosave.current?.flush();
    } catch {
      setFormatUnavailable(true);
    }
  };

  // Headings and bold mean nothing in a data or code file: the bar is for notes.
  const showBar =
    narrow && kind === "note" && !barHidden && !readOnly && !tableOpen && findQuery === null;

  return (
    <section
      className="note-surface"
      aria-label="Note"
      data-note-key={note.key}
      data-source-view={sourceView ? "1" : "0"}
      data-appending={appending ? "1" : undefined}
    >
      {large !== "edit" && (
        <p className="note-notice" role="note">
          {kLargeNoteTexts[large]}
        </p>
      )}
      {(kind === "data" || kind === "code") && large === "edit" && (
        <DataFileAction
          kind={kind}
          unavailable={formatUnavailable}
          onFormat={() => void formatNow()}
        />
      )}
      {findQuery !== null && view && (
        <FindBar
          view={view}
          initialQuery={findQuery}
          onClose={() => (setFindQuery(null), blockHandle.current?.find("", false))}
          {...(blockMode
            ? {
                find: (query: string, backwards: boolean) =>
                  blockHandle.current?.find(query, backwards) ?? false,
                focus: () => blockHandle.current?.focus(),
              }
            : {})}
        />
      )}
      {blockMode && view && loadedKey === note.key && (
        <NoteBlocks
          key={`${note.key}:${modeLoads}`}
          ref={blockHandle}
          noteId={note.id ?? null}
          markdown={noteText(view.state)}
          editable={!note.readOnly}
          placeholder={props.placeholder}
          notify={showToast}
          openFind={(selected) => setFindQuery(findQueryFromSelection(selected) ?? "")}
          onMarkdown={(markdown) =>
            view.dispatch({
              changes: textChange(view.state.doc.toString(), markdown),
              userEvent: "input.blocks",
            })
          }
          {...props.blocks}
        />
      )}
      {/* Under the block editor the text editor stays laid out, one pixel high and inert: hidden
          by no layout, it would take the whole note for its view and draw and measure every line. */}
      <div
        className="note-editor"
        ref={host}
        inert={blockMode}
        style={
          blockMode
            ? { flex: "none", height: 1, overflow: "hidden", opacity: 0, pointerEvents: "none" }
            : undefined
        }
      >
        {toolbar && view && !readOnly && (
          <SelectionToolbar
            top={toolbar.top}
            left={toolbar.left}
            onWrap={(marker) => {
              const change = toolbarWrap(marker)(view.state);
              if (change) view.dispatch(change);
              view.focus();
            }}
            onLink={() => {
              const change = toolbarLink(view.state);
              if (change) view.dispatch(change);
              view.focus();
            }}
          />
        )}
      </div>
      {showBar && (
        <FormattingBar onCommand={(id) => runMenuCommand(id)} onHide={() => setBarHidden(true)} />
      )}
      {tableOpen && view && (
        <InsertTableDialog
          onClose={() => {
            setTableOpen(false);
            view.focus();
          }}
          onInsert={(columns, rows) => {
            setTableOpen(false);
            view.dispatch(insertTable(view.state, columns, rows));
            view.focus();
          }}
        />
      )}
      {toast && (
        <div className="toast" role="status">
          {toast}
        </div>
      )}
    </section>
  );
}
