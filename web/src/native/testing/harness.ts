// Builds the native modules over a fake bridge, the way index.ts builds them over the page.

import type { PageScope } from "../page-scope";
import { createDialogs, type BrowserPrompts } from "../dialogs";
import { createEmitToAll, createListenNative } from "../events";
import { createInvokeNative, createInvokePlugin } from "../invoke";
import { type Platform } from "../platform";
import { createQuickNoteShortcuts } from "../shortcut";
import { createVaultClient } from "../vault-client";
import { buildFakeBridge, type FakeBridge, type FakeBridgeConfig } from "./fake-bridge";

export interface Harness {
  fake: FakeBridge;
  platform: { value: Platform };
  invoke: ReturnType<typeof createInvokeNative>;
  invokePlugin: ReturnType<typeof createInvokePlugin>;
  listen: ReturnType<typeof createListenNative>;
  emit: ReturnType<typeof createEmitToAll>;
  vault: ReturnType<typeof createVaultClient>;
  shortcuts: ReturnType<typeof createQuickNoteShortcuts>;
  dialogs: ReturnType<typeof createDialogs>;
  /** Commands sent so far, without the subscriptions. */
  commands(): string[];
}

export function harness(
  config: Partial<FakeBridgeConfig> & {
    platform?: Platform;
    fake?: FakeBridge;
    browser?: BrowserPrompts;
  } = {},
): Harness {
  const fake =
    config.fake ??
    buildFakeBridge({ windowLabel: config.windowLabel ?? "main", answers: config.answers });
  const platform = { value: config.platform ?? ("desktop" as Platform) };
  const getBridge = () => fake.bridge;
  const invoke = createInvokeNative(getBridge);
  const invokePlugin = createInvokePlugin(getBridge);
  const listen = createListenNative(getBridge);
  const emit = createEmitToAll(invokePlugin);
  const current = () => platform.value;
  return {
    fake,
    platform,
    invoke,
    invokePlugin,
    listen,
    emit,
    vault: createVaultClient({ invoke, listen, platform: current }),
    shortcuts: createQuickNoteShortcuts(invoke, current),
    dialogs: createDialogs({
      invokePlugin,
      isNativeShell: () => platform.value !== "web",
      browser: () => config.browser,
    }),
    commands: () =>
      fake.control.calls.filter((call) => call.command !== "listen").map((call) => call.command),
  };
}

/** A page scope with fixed answers. */
export function fixedScope(values: {
  bridge: boolean;
  userAgent?: string;
  platformText?: string;
  touchPoints?: number;
}): PageScope & { values: typeof values } {
  const bridge = buildFakeBridge({ windowLabel: "main" }).bridge;
  return {
    values,
    bridge: () => (values.bridge ? bridge : undefined),
    userAgent: () => values.userAgent ?? "",
    platformText: () => values.platformText ?? "",
    maxTouchPoints: () => values.touchPoints ?? 0,
  };
}
