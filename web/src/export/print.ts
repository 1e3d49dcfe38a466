// Printing the open note: the note is rendered into one element at the end of the body, which
// the print style sheet alone shows on paper, and the window prints once its images are in (or
// after 3 s). In the desktop shell the native side starts the print, so the element stays until
// the next print replaces it; in a browser `print()` returns after the dialog and it goes.

import { userErrorMessage } from "../base/user-error";
import type { OpenNoteSource, StatusLine, ToHtml } from "./sources";

export const kPrintElementId = "orvane4-print";
export const kPrintImageWaitMs = 3_000;
export const kPrintTexts = { action: "print" } as const;

export interface PrintDeps {
  desktop: () => boolean;
  note: OpenNoteSource;
  toHtml: ToHtml;
  document: Document;
  /** `print_note`: the native side makes this window print. */
  printNative(): Promise<void>;
  /** The page's own print, in a browser. */
  printPage(): void;
  status: StatusLine;
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
}

/** Settles when every image has loaded or failed, or when `ms` have passed. */
function imagesSettled(
  root: Element,
  ms: number,
  deps: Pick<PrintDeps, "setTimeout" | "clearTimeout">,
): Promise<void> {
  const pending = Array.from(root.querySelectorAll("img")).filter((img) => !img.complete);
  if (pending.length === 0) return Promise.resolve();
  return new Promise((done) => {
    let left = pending.length;
    const timer = deps.setTimeout(done, ms);
    const one = () => {
      if (--left === 0) {
        deps.clearTimeout(timer);
        done();
      }
    };
    for (const img of pending) {
      img.addEventListener("load", one, { once: true });
      img.addEventListener("error", one, { once: true });
    }
  });
}

/** Puts a fresh print element at the end of the body, in place of any earlier one. */
function freshHolder(doc: Document): HTMLElement {
  doc.getElementById(kPrintElementId)?.remove();
  const holder = doc.createElement("div");
  holder.id = kPrintElementId;
  doc.body.appendChild(holder);
  return holder;
}

export interface DocumentPrintDeps {
  document: Document;
  printNative(): Promise<void>;
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
}

/**
 * Prints a whole HTML document of ours (the export dialog's PDF) in the desktop shell. A print
 * started from a page script does nothing in the shell's webview, so the document goes into the
 * print element, which the print style sheet alone shows on paper, and the native side prints
 * the window. Its style sheet applies only when printing, so the screen stays as it is.
 */
export function createDocumentPrinter(deps: DocumentPrintDeps): (html: string) => Promise<void> {
  return async (html) => {
    const parsed = new DOMParser().parseFromString(html, "text/html");
    const styles = Array.from(parsed.querySelectorAll("style"))
      .map((style) => style.textContent ?? "")
      .join("\n");
    const holder = freshHolder(deps.document);
    const style = deps.document.createElement("style");
    style.textContent = `@media print {\n${styles}\n}`;
    const body = deps.document.createElement("div");
    body.className = "export-document";
    for (const node of Array.from(parsed.body.childNodes))
      body.appendChild(deps.document.importNode(node, true));
    holder.append(style, body);
    await imagesSettled(holder, kPrintImageWaitMs, deps);
    await deps.printNative();
  };
}

export function createPrinter(deps: PrintDeps): () => Promise<void> {
  return async function printNote() {
    const markdown = deps.note.currentText();
    deps.status.clear();
    try {
      const html = await deps.toHtml(markdown, { breaks: true });
      const holder = freshHolder(deps.document);
      const main = deps.document.createElement("main");
      main.className = "print";
      // The document model's HTML: raw HTML of the note is dropped and unsafe addresses removed.
      main.innerHTML = html;
      holder.appendChild(main);
      await imagesSettled(holder, kPrintImageWaitMs, deps);
      if (deps.desktop()) {
        await deps.printNative();
      } else {
        deps.printPage();
        holder.remove();
      }
    } catch (error) {
      deps.status.show(userErrorMessage(kPrintTexts.action, error));
    } finally {
      deps.note.focusEditor();
    }
  };
}
