// Calling the native side: the program's own commands by name (typed from the command table)
// and the few plugin commands the pages use.

import type { OrvaneBridge } from "../../bridge/src/bridge-api";
import type { ArgumentlessCommand, NativeArgs, NativeCommand, NativeReply } from "./commands";
import type { PluginArgs, PluginCommand, PluginReply } from "./plugin-commands";

export const kNoBridgeText = "The desktop app's native bridge is not available";

export type InvokeNative = <C extends NativeCommand>(
  command: C,
  ...args: C extends ArgumentlessCommand ? [args?: NativeArgs<C>] : [args: NativeArgs<C>]
) => Promise<NativeReply<C>>;

export type InvokePlugin = <K extends PluginCommand>(
  key: K,
  args: PluginArgs<K>,
) => Promise<PluginReply<K>>;

/** Fails the way the bridge fails: with the message string as the rejection value. */
function bridgeOrFail(getBridge: () => OrvaneBridge | undefined): OrvaneBridge {
  const bridge = getBridge();
  if (!bridge) throw kNoBridgeText;
  return bridge;
}

/**
 * `invokeNative` over the bridge that `getBridge` answers at the time of each call. The outcome
 * comes back unchanged: the JSON value (an ArrayBuffer for `vault_read_bytes`) or the rejection
 * with the native message string.
 */
export function createInvokeNative(getBridge: () => OrvaneBridge | undefined): InvokeNative {
  return (async (command: NativeCommand, args?: Record<string, unknown>) =>
    bridgeOrFail(getBridge).invoke(command, args ?? {})) as InvokeNative;
}

export function createInvokePlugin(getBridge: () => OrvaneBridge | undefined): InvokePlugin {
  return (async (key: PluginCommand, args: Record<string, unknown>) =>
    bridgeOrFail(getBridge).invoke(key, args)) as InvokePlugin;
}
