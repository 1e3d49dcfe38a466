// Addresses of the maker's website and support. The website origin is the desktop shell's, when
// its boot record names one with the online service's settings, else the one the pages were
// built with. They are never read from the page's address, a query or storage, so nothing a
// page shows can point the application's own requests somewhere else. The defaults name no real
// service.

import { globalPageScope } from "../native";

export const kDefaultWebsiteOrigin = "https://orvane.example";
export const kDefaultSupportAddress = "support@orvane.example";

export interface AppLinks {
  websiteOrigin: string;
  supportAddress: string;
}

function originOf(text: string | undefined, fallback: string): string {
  if (!text) return fallback;
  try {
    const url = new URL(text);
    return url.protocol === "https:" || url.protocol === "http:" ? url.origin : fallback;
  } catch {
    return fallback;
  }
}

/** The links of this page: the boot record's website origin first, then the build's. */
export function appLinks(bootWebsiteOrigin: unknown): AppLinks {
  const built = originOf(process.env.NEXT_PUBLIC_ORVANE_WEBSITE_ORIGIN, kDefaultWebsiteOrigin);
  return {
    websiteOrigin: originOf(typeof bootWebsiteOrigin === "string" ? bootWebsiteOrigin : "", built),
    supportAddress: process.env.NEXT_PUBLIC_ORVANE_SUPPORT_EMAIL || kDefaultSupportAddress,
  };
}

// The bridge is in place before any page script runs, so it is read once, here.
export const kAppLinks: AppLinks = appLinks(globalPageScope().bridge()?.service?.websiteOrigin);

export const kBadApiPathText = "An application address must be a path";

/**
 * An address of the website's web API: the website's origin in the desktop shell, the page's own
 * origin in a browser (where the pages are the website). Only a path is accepted, so the result
 * always stays on that origin.
 */
export function resolveAppApiUrl(
  path: string,
  where: { nativeShell: boolean; pageOrigin: string | null },
  links: AppLinks = kAppLinks,
): string {
  if (!path.startsWith("/") || path.startsWith("//") || path.includes("\\"))
    throw new Error(kBadApiPathText);
  const origin = where.nativeShell || !where.pageOrigin ? links.websiteOrigin : where.pageOrigin;
  const url = new URL(path, origin);
  if (url.origin !== new URL(origin).origin) throw new Error(kBadApiPathText);
  return url.toString();
}

export const kOpenExternalLog = "[open-external] could not open in a browser:";

export interface OpenExternalDeps {
  nativeShell: boolean;
  shellOpen(url: string): Promise<unknown>;
  openWindow(url: string): unknown;
  log?: (...items: unknown[]) => void;
}

/** Opens a web address outside the page: the system browser in the shell, else a new browser window. */
export async function openExternal(url: string, deps: OpenExternalDeps): Promise<boolean> {
  const log = deps.log ?? console.warn;
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch (error) {
    log(kOpenExternalLog, error);
    return false;
  }
  if (parsed.protocol !== "http:" && parsed.protocol !== "https:") {
    log(kOpenExternalLog, `not a web address: ${parsed.protocol}`);
    return false;
  }
  if (deps.nativeShell) {
    try {
      await deps.shellOpen(parsed.toString());
      return true;
    } catch (error) {
      log(kOpenExternalLog, error);
    }
  }
  try {
    // With `noopener` the browser answers null even for a window it opened, so only a throw fails.
    deps.openWindow(parsed.toString());
    return true;
  } catch (error) {
    log(kOpenExternalLog, error);
    return false;
  }
}
