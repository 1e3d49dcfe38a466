// The window's side of the action table: what each row does in this window, over the tabs, the
// note session, the roots, the status line and the native dialogs.

import type { WindowActions } from "./actions";
import { kAppLinks, openExternal } from "../layout/app-links";
import { copyTitle, cutWithEllipsis, kDeleteTitleMax } from "../base/text-cuts";
import { userErrorMessage } from "../base/user-error";
import type { TabController } from "../tabs/tab-controller";
import type { StatusLineStore } from "./status-line";
import type { NotesController } from "../notes";
import type { SurfaceEditor } from "../notes";
import type { RootsController } from "../roots";
import { parseFolderDocId } from "../base/doc-id";

const kSupportLead = "Email us anytime — we read everything.";

export const kWindowActionTexts = {
  saved: "Saved",
  newNoteFailed: "Couldn't create note — your folder may have moved. Choose a folder again.",
  duplicateSaveFailed: "Couldn't save your latest edits — the note was not duplicated.",
  duplicateGone: "Couldn't duplicate — that note is gone.",
  deleteTitle: "Delete note",
  deleteOk: "Delete",
  deleteCancel: "Cancel",
  removedFromFolder: " will be removed from your folder.",
  willBeDeleted: " will be deleted.",
  deleted: (title: string) => `Deleted "${title}".`,
  supportTitle: "Contact Support",
  support: (address: string) => `${kSupportLead}\n${address} is on your clipboard.`,
  /** The clipboard refused the address: the dialog gives it to read instead. */
  supportNotCopied: (address: string) => `${kSupportLead}\n${address}`,
  defaultMdSet: "Orvane is now the default for .md files.",
  defaultMdFailed: "Couldn't set the default — try Finder ▸ Get Info ▸ Open with.",
  noNoteOpen: (shortcut: string) =>
    `Open a note first — ${shortcut} processes the note you are editing.`,
} as const;

/** The shortcut as a user reads it: "⌘↩" on macOS, else ⌘ → "Ctrl+", ⌥ → "Alt+", ⌃ → "Ctrl+", ⇧ → "Shift+". */
export function shortcutText(symbols: string, mac: boolean): string {
  if (mac) return symbols;
  const text = symbols
    .replace(/⌘/g, "Ctrl+")
    .replace(/⌥/g, "Alt+")
    .replace(/⌃/g, "Ctrl+")
    .replace(/⇧/g, "Shift+")
    .replace(/↩/g, "Enter");
  return text.endsWith("+") ? text.slice(0, -1) : text;
}

export interface WindowActionDeps {
  desktop: boolean;
  mac: boolean;
  tabs: TabController;
  notes: NotesController<SurfaceEditor>;
  roots: RootsController;
  status: StatusLineStore;
  confirmLeave(): Promise<boolean>;
  confirm(
    question: string,
    options: { title: string; okLabel: string; cancelLabel: string; kind: "warning" },
  ): Promise<boolean>;
  message(text: string, title: string): Promise<void>;
  invokeSetDefaultMd(): Promise<unknown>;
  closeWindow(): void;
  navigate(href: string): void;
  openSearch(): void;
  toggleTheme(): void;
  toggleSidebar(): void;
  checkUpdates(): void;
  copyText(text: string): Promise<void>;
  shellOpen(url: string): Promise<unknown>;
  /** A new browser window (`noopener`); null when the browser refused it. */
  openWindow(url: string): unknown;
  history(direction: "back" | "forward"): void;
  delegate(id: string): boolean;
  /** Shows a note just opened and focuses it (the note's route when another view shows); the editor's focus alone without it. */
  reveal?(id: string): void;
}

export function createWindowActions(d: WindowActionDeps): WindowActions {
  const { session, editor } = d.notes;
  const openNote = () => session.view().open;
  const titleOf = (id: string) =>
    session.view().notes.find((note) => note.id === id)?.title ?? openNote()?.title ?? "Untitled";

  const reveal = (id: string) => (d.reveal ? d.reveal(id) : editor.focus());

  const newNote = async () => {
    // While the folders cannot be read, a new note would land in a store the user never chose.
    const unreadable = d.roots.view().registryError;
    if (unreadable !== null) {
      d.status.show(userErrorMessage("create the note", unreadable));
      return;
    }
    const open = openNote();
    // An open note that is still new and empty is only focused.
    if (
      open &&
      open.kind === "note" &&
      editor.text().trim() === "" &&
      d.notes.store().rootFor(open.id)
    ) {
      reveal(open.id);
      return;
    }
    if (open && !(await d.confirmLeave())) return;
    const rootId = d.roots.view().selectedId;
    try {
      const record = await d.notes.store().createInRoot(rootId, "");
      await session.loadIntoNoteList(record.id);
      await d.tabs.open(record.id, { newTab: true });
      reveal(record.id);
    } catch (error) {
      console.warn("[notes] a new note could not be made:", error);
      d.status.show(
        rootId !== null
          ? kWindowActionTexts.newNoteFailed
          : userErrorMessage("create the note", error),
      );
    }
  };

  const duplicate = async () => {
    const open = openNote();
    if (!open || open.kind !== "note") return;
    if (!(await session.save())) {
      d.status.show(kWindowActionTexts.duplicateSaveFailed);
      return;
    }
    const store = d.notes.store();
    let source;
    try {
      source = await store.get(open.id);
    } catch (error) {
      d.status.show(userErrorMessage("duplicate the note", error));
      return;
    }
    if (!source) {
      d.status.show(kWindowActionTexts.duplicateGone);
      return;
    }
    const root = store.rootFor(open.id);
    let text = source.markdown;
    // Notes outside folder roots carry the copy's name in their first heading.
    if (!root) {
      const taken = new Set(session.view().notes.map((note) => note.title));
      const title = copyTitle(source.title, taken);
      text = /^#\s+.*$/m.test(text)
        ? text.replace(/^#\s+.*$/m, `# ${title}`)
        : `# ${title}\n\n${text}`;
    }
    try {
      const copy = await store.createInRoot(root?.id ?? null, text);
      await session.loadIntoNoteList(copy.id);
      await d.tabs.open(copy.id, { newTab: true });
    } catch (error) {
      d.status.show(userErrorMessage("duplicate the note", error));
    }
  };

  const deleteNote = async () => {
    const open = openNote();
    if (!open) return;
    const folderNote = parseFolderDocId(open.id) !== null;
    const title = titleOf(open.id);
    const quoted = `"${cutWithEllipsis(title, kDeleteTitleMax)}"`;
    // Asked everywhere: the browser's undo offer for deleted notes does not exist yet, so a
    // stray Delete key must not remove a note unasked.
    {
      const yes = await d.confirm(
        `${quoted}${folderNote ? kWindowActionTexts.removedFromFolder : kWindowActionTexts.willBeDeleted}`,
        {
          title: kWindowActionTexts.deleteTitle,
          okLabel: kWindowActionTexts.deleteOk,
          cancelLabel: kWindowActionTexts.deleteCancel,
          kind: "warning",
        },
      );
      if (!yes) return;
    }
    if (!(await session.deleteNote(open.id))) return;
    await d.tabs.close(open.id, { deleting: true });
    d.tabs.forget(open.id);
    d.status.show(kWindowActionTexts.deleted(cutWithEllipsis(title, kDeleteTitleMax)));
  };

  return {
    newNote: () => void newNote(),
    reopenTab: () => void d.tabs.reopen(),
    closeTab: () => void d.tabs.closeCurrent(),
    // The window's close guard runs the pending save and asks on a failure before it closes.
    closeWindow: () => d.closeWindow(),
    openSearch: d.openSearch,
    navigate: d.navigate,
    history: d.history,
    duplicate: () => void duplicate(),
    deleteNote: () => void deleteNote(),
    switchTab: (key) => void d.tabs.switchTo(key),
    // The note surface saves with the leave intent and says "Saved" itself; without a surface the session saves.
    save: () => {
      if (editor.runMenuCommand("save")) return;
      void session.save().then((ok) => {
        if (ok) d.status.show(kWindowActionTexts.saved);
      });
    },
    chooseFolder: () => void d.roots.addFolderByDialog(),
    toggleTheme: d.toggleTheme,
    toggleSidebar: d.toggleSidebar,
    checkUpdates: d.checkUpdates,
    setDefaultMd: () =>
      void d.invokeSetDefaultMd().then(
        () => d.message(kWindowActionTexts.defaultMdSet, "Orvane"),
        () => d.message(kWindowActionTexts.defaultMdFailed, "Orvane"),
      ),
    helpWebsite: () =>
      void openExternal(kAppLinks.websiteOrigin, {
        nativeShell: d.desktop,
        shellOpen: d.shellOpen,
        openWindow: d.openWindow,
      }),
    helpSupport: () =>
      void (async () => {
        // The address is on the clipboard before the dialog says so, and the dialog says so only then.
        const copied = await d.copyText(kAppLinks.supportAddress).then(
          () => true,
          (error: unknown) => {
            console.warn("[support] could not copy the address:", error);
            return false;
          },
        );
        const text = copied ? kWindowActionTexts.support : kWindowActionTexts.supportNotCopied;
        await d.message(text(kAppLinks.supportAddress), kWindowActionTexts.supportTitle);
      })(),
    processNote: () => {
      if (!openNote()) d.status.show(kWindowActionTexts.noNoteOpen(shortcutText("⌘↩", d.mac)));
    },
    delegate: d.delegate,
  };
}
