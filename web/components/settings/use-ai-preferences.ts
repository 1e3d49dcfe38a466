"use client";

// The AI preferences hook: the page's preferences for the signed-in account (or "local"),
// following the session, another window's writes, and the automation status beside them.

import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { systemClock } from "@/src/native";
import type { ServiceClient } from "@/src/service";
import {
  aiAccountPort,
  aiPreferencesAnswer,
  createAiPreferences,
  createAutomationStatusCache,
  followAutomationStatus,
  kAiPrefsEvent,
  kAiPrefsKey,
  kNoAutomation,
  readAutomationStatus,
  type AiPreferences,
  type AiPreferencesAnswer,
  type AutomationStatusCache,
  type TriggerPage,
} from "@/src/settings";
import { pageStorage } from "./page-storage";

// One cache per page and client, so every part of the page shares its minute and its request.
const caches = new WeakMap<ServiceClient, AutomationStatusCache>();
function statusCache(client: ServiceClient): AutomationStatusCache {
  let cache = caches.get(client);
  if (!cache) {
    cache = createAutomationStatusCache({
      read: readAutomationStatus(client),
      now: () => Date.now(),
      clock: systemClock,
    });
    caches.set(client, cache);
  }
  return cache;
}

const triggerPage: TriggerPage = {
  listen(event, handler) {
    window.addEventListener(event, handler);
    return () => window.removeEventListener(event, handler);
  },
  visible: () => document.visibilityState === "visible",
  clock: systemClock,
};

const userIdOf = (client: ServiceClient | null) => client?.auth.storedSession()?.user.id ?? null;

export interface AiPreferencesHook extends AiPreferencesAnswer {
  update: AiPreferences["update"];
  resolveConflict: AiPreferences["resolveConflict"];
}

export function useAiPreferences(client: ServiceClient | null): AiPreferencesHook {
  const store = useMemo(
    () =>
      createAiPreferences({
        storage: pageStorage,
        account: client ? aiAccountPort(client) : null,
        announce: () => window.dispatchEvent(new Event(kAiPrefsEvent)),
      }),
    [client],
  );
  const view = useSyncExternalStore(store.subscribe, store.view, store.view);
  const [userId, setUserId] = useState<string | null>(() => userIdOf(client));

  useEffect(() => {
    setUserId(userIdOf(client));
    return client?.auth.onChange((_, session) => setUserId(session?.user.id ?? null));
  }, [client]);

  useEffect(() => {
    void store.load(userId);
  }, [store, userId]);

  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || event.key === kAiPrefsKey) store.reread();
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, [store]);

  const cache = client && userId ? statusCache(client) : null;
  useEffect(
    () => (cache && userId ? followAutomationStatus(cache, userId, triggerPage) : undefined),
    [cache, userId],
  );
  const status = useSyncExternalStore(
    cache?.subscribe ?? noSubscribe,
    () => (cache && userId ? (cache.current(userId) ?? kNoAutomation) : kNoAutomation),
    () => kNoAutomation,
  );

  return {
    ...aiPreferencesAnswer(view, status),
    update: store.update,
    resolveConflict: store.resolveConflict,
  };
}

const noSubscribe = () => () => {};
