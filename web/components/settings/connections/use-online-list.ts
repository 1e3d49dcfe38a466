"use client";

// A list a settings block loads from the online service when shown, again on "Retry" and after
// a change; an answer to an older load is dropped.

import { useCallback, useEffect, useRef, useState } from "react";
import type { OnlineAnswer } from "@/src/settings";

export type ListState<R> =
  | { kind: "loading" }
  | { kind: "unconfigured" }
  | { kind: "failed" }
  | { kind: "ready"; rows: R[] };

export function useOnlineList<R>(load: () => Promise<OnlineAnswer<R[]>>, key: unknown) {
  const [state, setState] = useState<ListState<R>>({ kind: "loading" });
  const latest = useRef(0);
  const reload = useCallback(async () => {
    const round = ++latest.current;
    const answer = await load();
    if (round !== latest.current) return;
    if (answer.kind === "value") setState({ kind: "ready", rows: answer.value });
    else setState({ kind: answer.kind === "unconfigured" ? "unconfigured" : "failed" });
  }, [load]);
  useEffect(() => {
    setState({ kind: "loading" });
    void reload();
    return () => {
      latest.current += 1;
    };
  }, [reload, key]);
  const retry = useCallback(() => {
    setState({ kind: "loading" });
    void reload();
  }, [reload]);
  /** Changes the shown rows without asking the service. */
  const edit = useCallback(
    (change: (rows: R[]) => R[]) =>
      setState((now) => (now.kind === "ready" ? { kind: "ready", rows: change(now.rows) } : now)),
    [],
  );
  return { state, reload, retry, edit };
}
