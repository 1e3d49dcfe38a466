"use client";

// The quick-note shortcut, kept by the desktop shell: the registered text in a field, "Save
// shortcut" (an empty field turns it off) and "Turn off". The native side decides what it
// accepts and keeps the previous registration when it refuses; the field keeps what was typed.

import { useEffect, useState } from "react";
import { getQuickNoteShortcut, isDesktop, setQuickNoteShortcut } from "@/src/native";
import { kSettingsTexts as T, shortcutToSend } from "@/src/settings";

export function QuickNoteShortcutField() {
  const [desktop, setDesktop] = useState(false);
  const [text, setText] = useState("");
  const [busy, setBusy] = useState(true);
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    if (!isDesktop()) return;
    setDesktop(true);
    let live = true;
    getQuickNoteShortcut().then(
      (shortcut) => {
        if (!live) return;
        setText(shortcut ?? "");
        setBusy(false);
      },
      () => {
        if (!live) return;
        setMessage(T.shortcutLoadFailed);
        setBusy(false);
      },
    );
    return () => {
      live = false;
    };
  }, []);

  if (!desktop) return null;

  const change = async (shortcut: string | null, failure: string, after?: () => void) => {
    setBusy(true);
    setMessage(null);
    try {
      await setQuickNoteShortcut(shortcut);
      after?.();
    } catch {
      setMessage(failure);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="settings-row settings-shortcut" role="group" aria-label={T.quickNoteLabel}>
      <label htmlFor="quick-note-shortcut">{T.quickNoteLabel}</label>
      <span className="settings-choices">
        <input
          id="quick-note-shortcut"
          type="text"
          value={text}
          disabled={busy}
          spellCheck={false}
          onChange={(event) => setText(event.target.value)}
        />
        <button
          type="button"
          disabled={busy}
          onClick={() => void change(shortcutToSend(text), T.shortcutRefused)}
        >
          {T.saveShortcut}
        </button>
        <button
          type="button"
          disabled={busy}
          onClick={() => void change(null, T.shortcutOffFailed, () => setText(""))}
        >
          {T.turnOffShortcut}
        </button>
      </span>
      {message && (
        <p className="settings-error" role="alert">
          {message}
        </p>
      )}
    </div>
  );
}
