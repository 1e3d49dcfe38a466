// First-visit attribution: where a visitor first came from (campaign tags, the referring site),
// kept on the device for seven days and handed to the account once signed in. A browser that
// asks not to be tracked (Do Not Track, Global Privacy Control) keeps nothing and sends nothing.
// Every value is checked against a narrow pattern both when kept and when sent, since the
// address and the referrer are outside input.

import type { KeyValueStorage } from "../base/storage";
import type { ServiceResult } from "../service/errors";
import { safely } from "./context";

export const kFirstTouchKey = "orvane.first-touch.v1";
export const kFirstTouchFreshMs = 604_800_000;
export const kFirstTouchProcedure = "account_first_touch_record";

export interface FirstTouch {
  source: string | null;
  medium: string | null;
  campaign: string | null;
  referrerHost: string | null;
}

export interface PrivacySignals {
  /** `navigator.doNotTrack` (or the window's), as the browser gives it. */
  doNotTrack: string | null | undefined;
  globalPrivacyControl: boolean | undefined;
}

const kTag = /^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$/;
const kHost = /^[a-z0-9.-]{1,253}$/;
const kLastLabel = /(?:^|\.)[a-z]{2,63}$/;
const kSkippedPaths = ["/app.html", "/app", "/oauth", "/s"];
const kSkippedBelow = ["/app/", "/oauth/", "/s/"];

export const validTag = (value: unknown): string | null =>
  typeof value === "string" && kTag.test(value) ? value : null;

export const validHost = (value: unknown): string | null =>
  typeof value === "string" && kHost.test(value) && kLastLabel.test(value) ? value : null;

export function refusesTracking(signals: PrivacySignals): boolean {
  return (
    signals.doNotTrack === "1" ||
    signals.doNotTrack === "yes" ||
    signals.globalPrivacyControl === true
  );
}

function webUrl(text: string | null | undefined): URL | null {
  if (!text) return null;
  const url = safely(() => new URL(text), null);
  return url && (url.protocol === "http:" || url.protocol === "https:") ? url : null;
}

function referrerHostOf(referrer: string, page: URL, websiteHost: string): string | null {
  const url = webUrl(referrer);
  if (!url) return null;
  const host = url.hostname.toLowerCase();
  if (host === page.hostname.toLowerCase()) return null;
  if (host === websiteHost || host.endsWith(`.${websiteHost}`)) return null;
  return validHost(host);
}

interface StoredTouch {
  at: number;
  touch: FirstTouch;
}

function readStored(storage: KeyValueStorage | null): StoredTouch | null {
  const text = safely(() => storage?.getItem(kFirstTouchKey) ?? null, null);
  const value = text === null ? null : safely(() => JSON.parse(text) as unknown, null);
  if (value === null || typeof value !== "object") return null;
  const { at, touch } = value as { at?: unknown; touch?: unknown };
  if (typeof at !== "number" || touch === null || typeof touch !== "object") return null;
  return { at, touch: touch as FirstTouch };
}

const isFresh = (stored: StoredTouch | null, now: number): stored is StoredTouch =>
  stored !== null && stored.at <= now && now - stored.at < kFirstTouchFreshMs;

export interface CaptureInput {
  storage: KeyValueStorage | null;
  href: string;
  referrer: string;
  websiteOrigin: string;
  now: number;
  privacy: PrivacySignals;
}

/** At every page's start: keeps where this visit came from, unless a fresh record exists. */
export function captureFirstTouch(input: CaptureInput): FirstTouch | null {
  const { storage } = input;
  if (refusesTracking(input.privacy)) {
    safely(() => storage?.removeItem(kFirstTouchKey), undefined);
    return null;
  }
  if (isFresh(readStored(storage), input.now)) return null;
  const page = webUrl(input.href);
  if (!page) return null;
  const path = page.pathname;
  if (
    kSkippedPaths.includes(path) ||
    kSkippedBelow.some((prefix) => path.startsWith(prefix)) ||
    path.startsWith("/auth") ||
    path.startsWith("/email")
  ) {
    return null;
  }
  const websiteHost = safely(() => new URL(input.websiteOrigin).hostname.toLowerCase(), "");
  const touch: FirstTouch = {
    source: validTag(page.searchParams.get("utm_source")),
    medium: validTag(page.searchParams.get("utm_medium")),
    campaign: validTag(page.searchParams.get("utm_campaign")),
    referrerHost: referrerHostOf(input.referrer, page, websiteHost),
  };
  safely(
    () => storage?.setItem(kFirstTouchKey, JSON.stringify({ at: input.now, touch })),
    undefined,
  );
  return touch;
}

export interface RecordInput {
  storage: KeyValueStorage | null;
  now: number;
  privacy: PrivacySignals;
  rpc(name: string, args: Record<string, unknown>): Promise<ServiceResult<unknown>>;
}

/**
 * When a signed-in user is found: sends a fresh record to the account and then forgets it; a
 * stale one is forgotten unsent. Every failure is ignored (the record waits for the next time).
 */
export async function recordFirstTouch(input: RecordInput): Promise<boolean> {
  const { storage } = input;
  const forget = () => safely(() => storage?.removeItem(kFirstTouchKey), undefined);
  if (refusesTracking(input.privacy)) {
    forget();
    return false;
  }
  const present = safely(() => storage?.getItem(kFirstTouchKey) ?? null, null) !== null;
  if (!present) return false;
  const stored = readStored(storage);
  if (!isFresh(stored, input.now)) {
    forget();
    return false;
  }
  try {
    const answer = await input.rpc(kFirstTouchProcedure, {
      p_source: validTag(stored.touch.source),
      p_medium: validTag(stored.touch.medium),
      p_campaign: validTag(stored.touch.campaign),
      p_referrer_host: validHost(stored.touch.referrerHost),
    });
    if (answer.ok && typeof answer.value === "boolean") {
      forget();
      return true;
    }
  } catch {
    // Ignored: the record stays for the next sign-in.
  }
  return false;
}
