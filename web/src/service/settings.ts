// Where the online service is: its address, its publishable client key, the website origin that
// serves the web API, and the Google client id when Google sign-in is set up. Taken from the
// desktop shell's boot record first, else from the build settings, else (in a browser only) from
// the website's own `GET /api/service-config`. None at all is "cloud-off"; settings that are
// there but unusable are told apart, so the pages can say the cloud cannot be reached rather
// than that there is none.

import { errorFromAnswer, thrownText } from "./errors";

export interface ServiceSettings {
  /** The service's address without a trailing slash, as `http://127.0.0.1:5433`. */
  serviceUrl: string;
  publishableKey: string;
  /** The website's origin, where the web API under `/api/` lives. */
  websiteOrigin: string;
  googleClientId: string | null;
}

export type SettingsOutcome =
  | { kind: "ready"; settings: ServiceSettings }
  | { kind: "none" }
  | { kind: "unusable"; reason: string };

export const kServiceConfigPath = "/api/service-config";
export const kBadServiceUrlText = "The service address is not an http or https address";
export const kBadWebsiteOriginText = "The website origin is not an http or https address";
export const kMissingKeyText = "The service has no publishable key";
export const kMissingUrlText = "The service has no address";
export const kBadConfigAnswerText = "The service settings could not be read";

/** Settings as a source gives them, before they are checked. */
export interface RawServiceSettings {
  serviceUrl?: unknown;
  publishableKey?: unknown;
  websiteOrigin?: unknown;
  googleClientId?: unknown;
}

function webAddress(text: string): URL | null {
  try {
    const url = new URL(text);
    return url.protocol === "http:" || url.protocol === "https:" ? url : null;
  } catch {
    return null;
  }
}

const given = (value: unknown): value is string => typeof value === "string" && value.trim() !== "";

/**
 * Checks one source's settings. Nothing given is "none"; an address or key given alone, or an
 * address that is not http(s), is "unusable". The website origin falls back to `websiteOrigin`.
 */
export function checkServiceSettings(
  raw: RawServiceSettings | null | undefined,
  fallbackWebsiteOrigin: string,
): SettingsOutcome {
  if (!raw || (!given(raw.serviceUrl) && !given(raw.publishableKey))) return { kind: "none" };
  if (!given(raw.serviceUrl)) return { kind: "unusable", reason: kMissingUrlText };
  if (!given(raw.publishableKey)) return { kind: "unusable", reason: kMissingKeyText };
  const service = webAddress(raw.serviceUrl.trim());
  if (!service || service.search || service.hash)
    return { kind: "unusable", reason: kBadServiceUrlText };
  const website = webAddress(given(raw.websiteOrigin) ? raw.websiteOrigin : fallbackWebsiteOrigin);
  if (!website) return { kind: "unusable", reason: kBadWebsiteOriginText };
  return {
    kind: "ready",
    settings: {
      serviceUrl: (service.origin + service.pathname).replace(/\/+$/, ""),
      publishableKey: raw.publishableKey.trim(),
      websiteOrigin: website.origin,
      googleClientId: given(raw.googleClientId) ? raw.googleClientId.trim() : null,
    },
  };
}

export interface SettingsSources {
  /** The boot record's `service` (on the bridge global), or undefined/null outside the shell. */
  boot(): RawServiceSettings | null | undefined;
  /** The settings the pages were built with. */
  build(): RawServiceSettings;
  /** Whether the page runs in the desktop (or phone) shell: the website is not its origin there. */
  nativeShell: boolean;
  /** The page's own origin; null where it has none that serves the website. */
  pageOrigin: string | null;
  /** The website origin the pages were built with, for settings that name none. */
  builtWebsiteOrigin: string;
  fetch: typeof fetch;
}

/** The settings of this page, decided once at start. */
export async function loadServiceSettings(sources: SettingsSources): Promise<SettingsOutcome> {
  const fallback = sources.builtWebsiteOrigin;
  const boot = sources.boot();
  if (boot) {
    const outcome = checkServiceSettings(boot, fallback);
    if (outcome.kind !== "none") return outcome;
  }
  const built = checkServiceSettings(sources.build(), fallback);
  if (built.kind !== "none") return built;
  if (sources.nativeShell || !sources.pageOrigin || !webAddress(sources.pageOrigin))
    return { kind: "none" };
  return fetchServiceConfig(sources.pageOrigin, sources.fetch);
}

async function fetchServiceConfig(pageOrigin: string, fetchFn: typeof fetch) {
  let response: Response;
  try {
    response = await fetchFn(new URL(kServiceConfigPath, pageOrigin).toString(), {
      method: "GET",
      headers: { accept: "application/json" },
      credentials: "same-origin",
      cache: "no-store",
    });
  } catch (error) {
    return { kind: "unusable", reason: thrownText(error) } as const;
  }
  // A website without the endpoint (a plain static host) has no service.
  if (response.status === 404) return { kind: "none" } as const;
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    return { kind: "unusable", reason: kBadConfigAnswerText } as const;
  }
  if (!response.ok)
    return {
      kind: "unusable",
      reason: errorFromAnswer(response.status, body, kBadConfigAnswerText).message,
    } as const;
  if (body === null || typeof body !== "object") return { kind: "none" } as const;
  // The endpoint names the website as the page's own origin unless it says otherwise.
  return checkServiceSettings(body as RawServiceSettings, pageOrigin);
}

/** The build settings, read here so Next inlines each name. */
export function builtServiceSettings(): RawServiceSettings {
  return {
    serviceUrl: process.env.NEXT_PUBLIC_ORVANE_SERVICE_URL,
    publishableKey: process.env.NEXT_PUBLIC_ORVANE_PUBLISHABLE_KEY,
    websiteOrigin: process.env.NEXT_PUBLIC_ORVANE_WEBSITE_ORIGIN,
    googleClientId: process.env.NEXT_PUBLIC_ORVANE_GOOGLE_CLIENT_ID,
  };
}
