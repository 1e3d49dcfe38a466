"use client";

import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import {
  createCapturePage,
  captureStatusLine,
  saveButtonDisabled,
  saveButtonLabel,
  type CapturePage,
} from "@/src/capture/capture-page";
import { pageCaptureRegistry } from "@/src/capture/capture-registry";
import { createCompositionTracker } from "@/src/capture/composition";
import {
  destroyWindow,
  installCaptureCloseHook,
  detectPlatform,
  invokeNative,
  invokePlugin,
  listenNative,
} from "@/src/native";
import "./capture.css";
import type { KeyValueStorage } from "@/src/base/storage";

const noPage = { subscribe: () => () => {}, view: () => null };

/** The quick-capture window's page: one text area, saved as a new note that opens in `main`. */
export function CaptureWindow() {
  const [page, setPage] = useState<CapturePage | null>(null);
  const source = page ?? noPage;
  const view = useSyncExternalStore(source.subscribe, source.view, () => null);
  const area = useRef<HTMLTextAreaElement>(null);
  const composition = useRef(createCompositionTracker(() => performance.now()));

  useEffect(() => {
    const made = createCapturePage({
      desktop: detectPlatform() === "desktop",
      storage: () => (globalThis as { localStorage: KeyValueStorage }).localStorage,
      capture: (text, options) => pageCaptureRegistry.capture(text, options),
      showCaptureNote: async (docId) => {
        await invokeNative("show_capture_note", { docId, vault: null });
      },
      destroyWindow: () => destroyWindow(invokePlugin),
      navigate: (route) => window.location.assign(route),
      sleep: (ms) => new Promise((done) => setTimeout(done, ms)),
      installCloseHook: (allowClose) =>
        installCaptureCloseHook({ invokePlugin, listen: listenNative, allowClose }),
    });
    setPage(made);
    void made.open();
    return () => made.dispose();
  }, []);

  // The area takes the focus once it takes keys: a disabled one would refuse it.
  const loaded = view?.loaded ?? false;
  useEffect(() => {
    if (loaded) area.current?.focus();
  }, [loaded]);

  const saved = view?.savedId != null;
  return (
    <main className="capture" aria-label="Quick capture">
      <header className="capture-header">
        {/* The capture window holds no grant to move itself: the drag mark is inert. */}
        <h1 data-drag-region="true">Quick capture</h1>
        <button
          type="button"
          aria-label="Close capture"
          disabled={view?.saving ?? false}
          onClick={() => void page?.close()}
        >
          ×
        </button>
      </header>
      <textarea
        ref={area}
        aria-label="Write a note"
        placeholder="Write a note"
        value={view?.text ?? ""}
        // Until the page has read the draft and can take keys, the area takes none: typed into the
        // pre-rendered page before then, the text would be dropped when the page takes over.
        disabled={saved || !view?.loaded}
        onChange={(event) => page?.type(event.target.value)}
        onCompositionStart={() => composition.current.start()}
        onCompositionEnd={() => composition.current.end()}
        onKeyDown={(event) => {
          const composing = composition.current.isComposing(event.nativeEvent);
          if (event.key === "Escape" && !composing) {
            event.preventDefault();
            void page?.close();
          } else if (event.key === "Enter" && (event.ctrlKey || event.metaKey) && !composing) {
            event.preventDefault();
            void page?.save();
          }
        }}
      />
      <footer className="capture-footer">
        <p role="status" aria-live="polite" className="capture-status">
          {view ? captureStatusLine(view) : ""}
        </p>
        <button
          type="button"
          disabled={!view || saveButtonDisabled(view)}
          onClick={() => void page?.save()}
        >
          {view ? saveButtonLabel(view) : "Save note"}
        </button>
      </footer>
    </main>
  );
}
