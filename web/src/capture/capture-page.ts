// The quick-capture page's logic: the text and its draft in storage, saving through the shell's
// capture operation (retried while the hidden shell is still starting), the hand-off to the main
// window, and closing, which never drops typed text that could not be kept as a draft. The
// component renders `view()` and forwards the user's input.

import type { KeyValueStorage } from "../base/storage";
import type { CaptureAnswer, CaptureOptions } from "./capture-operation";
import { createListeners } from "../base/store";

export const kDraftKey = "orvane4:tray-capture-draft";
export const kCaptureRetries = 25;
export const kCaptureRetryMs = 100;

export const kCaptureTexts = {
  notReady: "Still getting ready. Try again in a moment.",
  couldNotSave: "Could not save this note",
  handOffFailed: "Note saved. Could not open Orvane; try again.",
  closeAfterHandOffFailed: "Note saved and Orvane opened. Close this window when ready.",
  savingWait: "Saving your note. Wait a moment before closing.",
  draftUnavailableClose: "Draft recovery unavailable. Save your note before closing.",
  draftUnavailableLine: "Draft recovery unavailable. Save before closing.",
  draftKept: "Draft stays on this device",
  closeFailed: "Could not close this window. Try again.",
  noCloseProtection: "Window close protection unavailable. Save your note before closing.",
} as const;

export interface CapturePageView {
  text: string;
  loaded: boolean;
  saving: boolean;
  savedId: string | null;
  message: string | null;
  storable: boolean;
}

export interface CapturePageDeps {
  desktop: boolean;
  storage: () => KeyValueStorage;
  capture(text: string, options: CaptureOptions): Promise<CaptureAnswer>;
  /** `show_capture_note` with the id and no folder. */
  showCaptureNote(docId: string): Promise<void>;
  /** Ends the window (`plugin:window|destroy`). */
  destroyWindow(): Promise<void>;
  /** Outside the desktop: goes to a route of the application. */
  navigate(route: string): void;
  sleep(ms: number): Promise<void>;
  /** Installs the close-request hook with this decision; fails when it cannot be installed. */
  installCloseHook(decide: () => boolean): Promise<() => void>;
}

export interface CapturePage {
  view(): CapturePageView;
  subscribe(listener: () => void): () => void;
  open(): Promise<void>;
  type(text: string): void;
  save(): Promise<void>;
  close(): Promise<void>;
  /** The close-request hook's decision: true lets the window close. */
  allowClose(): boolean;
  dispose(): void;
}

/** The status line: the message, else what happens to the draft. */
export function captureStatusLine(view: CapturePageView): string {
  if (view.message !== null) return view.message;
  if (view.text === "") return "";
  return view.storable ? kCaptureTexts.draftKept : kCaptureTexts.draftUnavailableLine;
}

export function saveButtonLabel(view: CapturePageView): string {
  if (view.saving) return "Saving…";
  return view.savedId !== null ? "Open Orvane" : "Save note";
}

export function saveButtonDisabled(view: CapturePageView): boolean {
  return !view.loaded || view.saving || (view.savedId === null && view.text.trim() === "");
}

const retried = (answer: CaptureAnswer) =>
  !answer.ok && (answer.reason === "editor-not-ready" || answer.reason === "not-ready");

export function createCapturePage(deps: CapturePageDeps): CapturePage {
  let view: CapturePageView = {
    text: "",
    loaded: false,
    saving: false,
    savedId: null,
    message: null,
    storable: true,
  };
  const listeners = createListeners();
  // Set while the hand-off closes the window: the hook lets that close through.
  let handOffClosing = false;
  let releaseHook: (() => void) | null = null;
  let disposed = false;

  const update = (changes: Partial<CapturePageView>) => {
    view = { ...view, ...changes };
    listeners.notify();
  };

  /** Stores the text as the draft (removed when empty); false when storage failed. */
  const storeDraft = (text: string): boolean => {
    try {
      const storage = deps.storage();
      if (text === "") storage.removeItem(kDraftKey);
      else storage.setItem(kDraftKey, text);
      return true;
    } catch {
      return false;
    }
  };

  const handOff = async (docId: string) => {
    if (!deps.desktop) {
      deps.navigate(`/app/note?id=${encodeURIComponent(docId)}`);
      return;
    }
    try {
      await deps.showCaptureNote(docId);
    } catch {
      update({ message: kCaptureTexts.handOffFailed });
      return;
    }
    handOffClosing = true;
    try {
      await deps.destroyWindow();
    } catch {
      handOffClosing = false;
      update({ message: kCaptureTexts.closeAfterHandOffFailed });
    }
  };

  const askCapture = async (text: string): Promise<CaptureAnswer> => {
    const ask = () =>
      deps.capture(text, { trigger: false }).catch((error: unknown): CaptureAnswer => ({
        ok: false,
        reason: "store-failed",
        detail: String(error),
      }));
    let answer = await ask();
    for (let k = 0; k < kCaptureRetries && retried(answer); k++) {
      await deps.sleep(kCaptureRetryMs);
      answer = await ask();
    }
    return answer;
  };

  const page: CapturePage = {
    view: () => view,
    subscribe(listener) {
      return listeners.add(listener);
    },

    async open() {
      let text = "";
      let storable = true;
      try {
        text = deps.storage().getItem(kDraftKey) ?? "";
      } catch {
        storable = false;
      }
      update({ text, storable, loaded: true });
      if (!deps.desktop) return;
      try {
        const release = await deps.installCloseHook(() => page.allowClose());
        if (disposed) release();
        else releaseHook = release;
      } catch {
        update({ message: kCaptureTexts.noCloseProtection });
      }
    },

    type(text) {
      update({ text, storable: storeDraft(text), message: null });
    },

    async save() {
      if (view.saving || !view.loaded) return;
      if (view.savedId !== null) {
        update({ message: null });
        await handOff(view.savedId);
        return;
      }
      if (view.text.trim() === "") return;
      update({ saving: true, message: null });
      try {
        const answer = await askCapture(view.text);
        if (!answer.ok) {
          const message =
            answer.reason === "store-failed"
              ? `${kCaptureTexts.couldNotSave}${answer.detail ? ` — ${answer.detail}` : ""}`
              : kCaptureTexts.notReady;
          update({ message });
          return;
        }
        update({ savedId: answer.docId, text: "", storable: storeDraft("") });
        await handOff(answer.docId);
      } finally {
        update({ saving: false });
      }
    },

    async close() {
      if (view.saving) {
        update({ message: kCaptureTexts.savingWait });
        return;
      }
      if (!storeDraft(view.text)) {
        update({ storable: false });
        if (view.text !== "") {
          update({ message: kCaptureTexts.draftUnavailableClose });
          return;
        }
      }
      if (!deps.desktop) {
        deps.navigate("/app");
        return;
      }
      try {
        await deps.destroyWindow();
      } catch {
        update({ message: kCaptureTexts.closeFailed });
      }
    },

    allowClose() {
      if (handOffClosing) return true;
      if (view.saving) {
        update({ message: kCaptureTexts.savingWait });
        return false;
      }
      if (view.text !== "" && !storeDraft(view.text)) {
        update({ storable: false, message: kCaptureTexts.draftUnavailableClose });
        return false;
      }
      return true;
    },

    dispose() {
      disposed = true;
      releaseHook?.();
      releaseHook = null;
    },
  };
  return page;
}
