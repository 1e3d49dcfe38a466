// Tests of the system the page runs on that are not the native side's platform value.

const kApplePlatform = /Mac|iPhone|iPad|iPod/;

/**
 * Whether the platform text names one of Apple's systems, where Cmd does what Ctrl does
 * elsewhere: macOS ("MacIntel", which iPadOS reports too), iOS and the older iPadOS ("iPhone",
 * "iPad", "iPod") with a keyboard. No navigator, as in Node, is no Mac.
 */
export function isMac(
  platform: string | undefined = (globalThis as { navigator?: { platform?: string } }).navigator
    ?.platform,
): boolean {
  return kApplePlatform.test(platform ?? "");
}
