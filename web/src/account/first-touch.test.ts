import { describe, expect, it } from "vitest";
import { memoryStorage } from "../roots/testing/memory-storage";
import { failWith, succeed } from "../service/errors";
import {
  captureFirstTouch,
  kFirstTouchFreshMs,
  kFirstTouchKey,
  kFirstTouchProcedure,
  recordFirstTouch,
  type PrivacySignals,
} from "./first-touch";

const kNow = 1_765_843_200_000;
const kSite = "https://orvane.example";
const open: PrivacySignals = { doNotTrack: null, globalPrivacyControl: undefined };
const tag64 = "a".repeat(64);
const tag65 = "a".repeat(65);

/** Records against a procedure that would accept, noting each call. */
async function recordCounting(storage: ReturnType<typeof memoryStorage>, privacy: PrivacySignals) {
  const calls: string[] = [];
  const sent = await recordFirstTouch({
    storage,
    now: kNow,
    privacy,
    rpc: async (name) => {
      calls.push(name);
      return succeed(true);
    },
  });
  return { sent, calls };
}

function capture(
  href: string,
  referrer = "",
  storage = memoryStorage(),
  privacy = open,
  now = kNow,
) {
  const touch = captureFirstTouch({ storage, href, referrer, websiteOrigin: kSite, now, privacy });
  return { touch, storage };
}

describe("first-visit capture", () => {
  it.each([
    [
      `${kSite}/?utm_source=news.letter_1&utm_medium=email&utm_campaign=${tag64}`,
      "https://Blog.Example.org/post",
      {
        source: "news.letter_1",
        medium: "email",
        campaign: tag64,
        referrerHost: "blog.example.org",
      },
    ],
    [
      `${kSite}/pricing?utm_source=${tag65}&utm_medium=-lead&utm_campaign=a%20b`,
      "",
      { source: null, medium: null, campaign: null, referrerHost: null },
    ],
    // The website's own domain and its sub-domains are no referrer; neither is the page's host.
    [`${kSite}/`, "https://docs.orvane.example/x", { referrerHost: null }],
    [`${kSite}/`, "https://orvane.example/x", { referrerHost: null }],
    [`${kSite}/`, "https://notorvane.example/x", { referrerHost: "notorvane.example" }],
    [`${kSite}/`, "ftp://files.example.org/", { referrerHost: null }],
    [`${kSite}/`, "https://10.0.0.1/", { referrerHost: null }],
    [`${kSite}/`, "https://example.c0m/", { referrerHost: null }],
    [`${kSite}/`, `https://${"a".repeat(250)}.org/`, { referrerHost: null }],
  ])("%s from %j keeps %j", (href, referrer, expected) => {
    const { touch, storage } = capture(href, referrer);
    expect(touch).toMatchObject(expected);
    expect(JSON.parse(storage.getItem(kFirstTouchKey)!)).toEqual({ at: kNow, touch });
  });

  it.each([
    "/app",
    "/app/note",
    "/app.html",
    "/oauth/consent",
    "/s",
    "/s/abc",
    "/auth",
    "/authx",
    "/email/unsubscribe",
  ])("keeps nothing on %s", (path) => {
    expect(capture(`${kSite}${path}?utm_source=x`).storage.getItem(kFirstTouchKey)).toBeNull();
  });

  it("keeps nothing for an address that is not a web page", () => {
    expect(capture("orvane://localhost/?utm_source=x").storage.getItem(kFirstTouchKey)).toBeNull();
  });

  it("a fresh record stays; one 7 days old, or dated ahead, is replaced", () => {
    const kept = (at: number) =>
      memoryStorage({
        [kFirstTouchKey]: JSON.stringify({ at, touch: { source: "old" } }),
      });
    const fresh = capture(`${kSite}/?utm_source=new`, "", kept(kNow - kFirstTouchFreshMs + 1));
    expect(fresh.touch).toBeNull();
    expect(JSON.parse(fresh.storage.getItem(kFirstTouchKey)!).touch.source).toBe("old");
    for (const at of [kNow - kFirstTouchFreshMs, kNow + 1]) {
      const replaced = capture(`${kSite}/?utm_source=new`, "", kept(at));
      expect(JSON.parse(replaced.storage.getItem(kFirstTouchKey)!).touch.source).toBe("new");
    }
  });

  it.each([
    [{ doNotTrack: "1", globalPrivacyControl: undefined }],
    [{ doNotTrack: "yes", globalPrivacyControl: undefined }],
    [{ doNotTrack: null, globalPrivacyControl: true }],
  ])("a browser that refuses tracking (%j) loses any record and sends nothing", async (privacy) => {
    const storage = memoryStorage({ [kFirstTouchKey]: JSON.stringify({ at: kNow, touch: {} }) });
    expect(capture(`${kSite}/?utm_source=x`, "", storage, privacy).touch).toBeNull();
    expect(storage.getItem(kFirstTouchKey)).toBeNull();
    storage.setItem(kFirstTouchKey, JSON.stringify({ at: kNow, touch: {} }));
    const { sent, calls } = await recordCounting(storage, privacy);
    expect(sent).toBe(false);
    expect(calls).toEqual([]);
    expect(storage.getItem(kFirstTouchKey)).toBeNull();
  });
});

describe("first-visit recording", () => {
  const stored = (at: unknown, touch: unknown) =>
    memoryStorage({ [kFirstTouchKey]: JSON.stringify({ at, touch }) });

  it("sends each value only when it still matches its rule, and forgets the record on a boolean answer", async () => {
    const storage = stored(kNow - 1000, {
      source: "news",
      medium: tag65,
      campaign: "<script>",
      referrerHost: "blog.example.org",
    });
    const calls: Array<[string, Record<string, unknown>]> = [];
    const sent = await recordFirstTouch({
      storage,
      now: kNow,
      privacy: open,
      rpc: async (name, args) => {
        calls.push([name, args]);
        return succeed(false);
      },
    });
    expect(sent).toBe(true);
    expect(calls).toEqual([
      [
        kFirstTouchProcedure,
        { p_source: "news", p_medium: null, p_campaign: null, p_referrer_host: "blog.example.org" },
      ],
    ]);
    expect(storage.getItem(kFirstTouchKey)).toBeNull();
  });

  it.each([
    ["a missing procedure", async () => failWith(404, "42883", "function does not exist")],
    ["an answer that is not a boolean", async () => succeed({ ok: true })],
    [
      "a throw",
      async () => {
        throw new Error("offline");
      },
    ],
  ])("keeps the record after %s", async (_, rpc) => {
    const storage = stored(kNow, { source: "news" });
    expect(await recordFirstTouch({ storage, now: kNow, privacy: open, rpc })).toBe(false);
    expect(storage.getItem(kFirstTouchKey)).not.toBeNull();
  });

  it.each([
    ["7 days old", kNow - kFirstTouchFreshMs, { source: "x" }],
    ["dated ahead", kNow + 1, { source: "x" }],
    ["without a number time", "yesterday", { source: "x" }],
    ["without a touch", kNow, null],
  ])("forgets a record %s unsent", async (_, at, touch) => {
    const storage = stored(at, touch);
    const { sent, calls } = await recordCounting(storage, open);
    expect(sent).toBe(false);
    expect(calls).toEqual([]);
    expect(storage.getItem(kFirstTouchKey)).toBeNull();
  });
});
