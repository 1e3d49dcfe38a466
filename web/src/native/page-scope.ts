// The page's globals that the native modules read, behind one small interface so the logic
// runs in Node under Vitest with a scope made by the test.

import type { OrvaneBridge } from "../../bridge/src/bridge-api";

export interface PageScope {
  /** The native bridge when the page runs inside a shell; looked up on every use, never cached. */
  bridge(): OrvaneBridge | undefined;
  /** `navigator.userAgent`, empty when absent. */
  userAgent(): string;
  /** `navigator.platform`, empty when absent. */
  platformText(): string;
  /** `navigator.maxTouchPoints`, 0 when absent. */
  maxTouchPoints(): number;
}

interface NavigatorLike {
  userAgent?: string;
  platform?: string;
  maxTouchPoints?: number;
}

/** The scope of the running page (or of Node, where there is neither bridge nor navigator). */
export function globalPageScope(): PageScope {
  const g = globalThis as { __ORVANE__?: OrvaneBridge; navigator?: NavigatorLike };
  return {
    bridge: () => g.__ORVANE__ ?? undefined,
    userAgent: () => g.navigator?.userAgent ?? "",
    platformText: () => g.navigator?.platform ?? "",
    maxTouchPoints: () => g.navigator?.maxTouchPoints ?? 0,
  };
}
