"use client";

// What both cards share: the sign-in state, the connected workspaces (loaded again when the
// window becomes visible or gains focus), connecting through the service's OAuth round trip,
// disconnecting, and the notice after that round trip.

import { useCallback, useEffect, useState } from "react";
import { getAuthState, onAuthChange, pageOpenExternal, type AccountContext } from "@/src/account";
import {
  connectInBrowserText,
  disconnect as disconnectWorkspace,
  kActions,
  kDisconnectQuestion,
  kNotRevokedText,
  kReturnTexts,
  kStartFailedText,
  refusalText,
  startConnection,
  type ConnectionList,
  type Provider,
} from "@/src/connections";
import type { ServiceClient, ServiceError, ServiceResult } from "@/src/service";
import { userErrorMessage } from "@/src/base/user-error";
import { confirmPrompt } from "@/src/native";

export type CardPhase<W> =
  | { kind: "checking" }
  | { kind: "no-service" }
  | { kind: "signed-out" }
  | { kind: "failed"; message: string }
  | { kind: "ready"; client: ServiceClient; list: ConnectionList<W> };

export const kConnectionsPath = "/app/settings/connections";

export function useConnection<W>(
  context: AccountContext | null,
  provider: Provider,
  load: (client: ServiceClient) => Promise<ServiceResult<ConnectionList<W>>>,
  idOf: (workspace: W) => string,
) {
  const [phase, setPhase] = useState<CardPhase<W>>({ kind: "checking" });
  const [notice, setNotice] = useState<string | null>(null);
  const [connecting, setConnecting] = useState(false);

  const refresh = useCallback(async () => {
    if (!context) return;
    const client = context.client;
    if (!client) {
      setPhase({ kind: "no-service" });
      return;
    }
    const state = await getAuthState(context);
    if (!state.ok || state.value.kind !== "signed-in") {
      setPhase({ kind: "signed-out" });
      return;
    }
    const list = await load(client);
    setPhase(
      list.ok
        ? { kind: "ready", client, list: list.value }
        : {
            kind: "failed",
            message: refusalText(provider, kActions[provider].load, list.error, context.log),
          },
    );
  }, [context, load, provider]);

  useEffect(() => {
    if (!context) return;
    const returned = new URLSearchParams(window.location.search).get(provider);
    if (returned && kReturnTexts[provider][returned]) setNotice(kReturnTexts[provider][returned]);
    void refresh();
    const again = () => {
      if (document.visibilityState === "visible") void refresh();
    };
    window.addEventListener("focus", again);
    document.addEventListener("visibilitychange", again);
    const unsubscribe = onAuthChange(context, () => void refresh());
    return () => {
      window.removeEventListener("focus", again);
      document.removeEventListener("visibilitychange", again);
      unsubscribe();
    };
  }, [context, provider, refresh]);

  const say = useCallback(
    (action: string, error: ServiceError) =>
      setNotice(refusalText(provider, action, error, context?.log)),
    [context, provider],
  );

  const connect = useCallback(async () => {
    if (!context?.client || connecting) return;
    if (context.nativeShell) {
      const opened = await pageOpenExternal(`${context.websiteOrigin}${kConnectionsPath}`);
      setNotice(opened ? connectInBrowserText(provider) : kStartFailedText[provider]);
      return;
    }
    setConnecting(true);
    setNotice(null);
    const started = await startConnection(context.client, provider);
    if (started.ok && started.value) {
      window.location.assign(started.value);
      return;
    }
    setConnecting(false);
    if (!started.ok && started.error.status === 0 && started.error.code === "network_error")
      setNotice(userErrorMessage(kActions[provider].start, started.error, context.log));
    else setNotice(kStartFailedText[provider]);
  }, [connecting, context, provider]);

  const disconnect = useCallback(
    async (workspace: W) => {
      if (!context?.client) return;
      if (!(await confirmPrompt(kDisconnectQuestion[provider]))) return;
      const done = await disconnectWorkspace(context.client, provider, idOf(workspace));
      if (!done.ok) {
        say(kActions[provider].disconnect, done.error);
        return;
      }
      setNotice(done.value.providerRevoked ? null : kNotRevokedText[provider]);
      await refresh();
    },
    [context, idOf, provider, refresh, say],
  );

  return { phase, notice, setNotice, say, connecting, connect, disconnect, refresh };
}
