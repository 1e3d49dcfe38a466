"use client";

// App preferences: the AI-run notifications switch over the notification controller's switch
// (off and disabled until that controller has loaded), and the desktop shell's quick-note
// shortcut field, which its owner hands in.

import { useState, useSyncExternalStore, type ReactNode } from "react";
import { kAccountTexts as t } from "@/src/settings";
import type { NotificationSwitch } from "@/src/settings";
import { Switch } from "./Switch";

export function AppPreferences({
  notifications,
  shortcutField,
  desktop,
}: {
  notifications: NotificationSwitch;
  shortcutField?: ReactNode;
  desktop: boolean;
}) {
  const state = useSyncExternalStore(
    notifications.subscribe,
    notifications.state,
    notifications.state,
  );
  const [busy, setBusy] = useState(false);
  const [setFailed, setSetFailed] = useState(false);
  const ready = state.kind === "ready";

  const change = async (next: boolean) => {
    setBusy(true);
    setSetFailed(false);
    const kept = await notifications.set(next);
    setBusy(false);
    if (!kept) setSetFailed(true);
  };

  return (
    <section className="settings-card auth-card" aria-labelledby="app-preferences-title">
      <h2 id="app-preferences-title">{t.appPreferences}</h2>
      <Switch
        label={t.notifications}
        on={ready && state.enabled}
        disabled={!ready || busy}
        onChange={(next) => void change(next)}
      />
      {state.kind === "load-failed" && (
        <p role="alert" className="auth-message">
          {t.notificationsLoadFailed}
        </p>
      )}
      {setFailed && (
        <p role="alert" className="auth-message">
          {t.notificationsSetFailed}
        </p>
      )}
      {desktop && shortcutField}
    </section>
  );
}
