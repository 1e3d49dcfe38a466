// Opening a link's target: in the shell through the shell plugin (the system browser), falling
// back to a new window without opener; in a browser always that new window.

import { linkOpening } from "./link-target";

export interface LinkOpenerDeps {
  nativeShell: boolean;
  shellOpen(url: string): Promise<unknown>;
  openWindow(url: string): void;
}

/** Opens what a target points to; answers the address opened, or null when it opens nothing. */
export async function openLinkTarget(target: string, deps: LinkOpenerDeps): Promise<string | null> {
  const { open } = linkOpening(target);
  if (open === null) return null;
  if (deps.nativeShell) {
    try {
      await deps.shellOpen(open);
      return open;
    } catch {
      // The desktop had no handler: a window of our own still shows it.
    }
  }
  deps.openWindow(open);
  return open;
}
