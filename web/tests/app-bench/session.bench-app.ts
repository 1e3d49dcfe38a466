// The signed-in session in the real application against a test service, reached through a relay
// that counts the requests and can add a round trip's delay (ORVANE_BENCH_DELAYS, in ms, comma
// separated: "0,20" by default).
//
// 1. Start from a stored session: from the moment the window starts following the account to
//    the signed-in state (the pages' marks `orvane:account-follow` and `orvane:account-settled`),
//    beside a bare `fetch` of /auth/v1/user from that same page, once at a new address (so it
//    pays its own CORS preflight, as the window's first request did) and warm; their ratio
//    (target: at most 1.5). The page's start to the signed-in state is printed too.
// 2. Four windows holding one session that falls due in all of them at the same moment (a
//    service whose tokens last ORVANE_BENCH_TOKEN_SECONDS, 68 by default: due 8 s after the
//    sign-in, as the windows refresh 60 s ahead): the refresh requests the service saw (one
//    expected), how late each window's next call (made at that moment) is against one round
//    trip measured in that window (target: at most one round trip), and every request the
//    relay passed on after that moment (preflights included). ORVANE_BENCH_TIMELINE=1 also
//    prints when each of those requests reached the relay and was answered, and when each
//    window's call started, heard the new session (its storage event) and was answered, in ms
//    after the due moment.
// Figures are printed; nothing is asserted about time. Anything that keeps a figure from being
// taken fails the run. ORVANE_BENCH_RUNS sets the starts per delay (5).

import { it } from "vitest";
import {
  startApp,
  waitFor,
  xdotool,
  type AppService,
  type Browser,
  type RunningApp,
} from "../app/harness";
import { startService, type TestService, type TestUser } from "../service/start-service";
import { median } from "./bench-vault";
import { startRelay, type Relay } from "./service-relay";

const kRuns = Number(process.env.ORVANE_BENCH_RUNS ?? 5);
const kDelays = (process.env.ORVANE_BENCH_DELAYS ?? "0,20").split(",").map(Number);
const kTokenSeconds = Number(process.env.ORVANE_BENCH_TOKEN_SECONDS ?? 68);
const kWindows = 4;
const kWarmFetches = 5;
/** How far ahead of expiry the windows refresh (the client's rule). */
const kRefreshAheadMs = 60_000;
const kSessionKey = "orvane4:service-session";
/** A refresh as the service sees it, whatever else its query carries (the key, in a form request). */
const isRefresh = (path: string) => {
  const url = new URL(path, "http://relay");
  return (
    url.pathname === "/auth/v1/token" && url.searchParams.get("grant_type") === "refresh_token"
  );
};

type HookAnswer = { ok: true; cloud: string } | { ok: false; message: string };
interface AccountHook {
  state(): { cloud: string; email: string | null };
  signIn(email: string, password: string): Promise<HookAnswer>;
  signOut(): Promise<HookAnswer>;
  check(): Promise<HookAnswer>;
}
type BenchWindow = {
  __ORVANE_ACCOUNT__?: AccountHook;
  __benchNext?: { ms: number; at: number; answer: HookAnswer | string } | null;
  /** When (Date.now()) this window's next call started and the rotated session reached it. */
  __benchHeard?: { fired?: number; storage?: number };
};

const fixed = (ms: number) => ms.toFixed(1);

function servedBy(relay: Relay, service: TestService): AppService {
  return {
    serviceUrl: relay.origin,
    publishableKey: service.publishableKey,
    websiteUrl: service.websiteUrl,
  };
}

const whenCloud = (browser: Browser, cloud: string, where: string) =>
  waitFor(`${where} to be ${cloud}`, async () => {
    const state = await browser.execute(
      () => (window as unknown as BenchWindow).__ORVANE_ACCOUNT__?.state().cloud ?? null,
    );
    return state === cloud;
  });

async function callHook(
  browser: Browser,
  action: "signIn" | "signOut",
  user?: TestUser,
): Promise<void> {
  const answer = await browser.executeAsync(
    (act: string, email: string, password: string, done: (a?: HookAnswer | string) => void) => {
      const hook = (window as unknown as BenchWindow).__ORVANE_ACCOUNT__;
      if (!hook) return done("no account hook on the page");
      (act === "signIn" ? hook.signIn(email, password) : hook.signOut()).then(done, (error) =>
        done(String(error)),
      );
    },
    action,
    user?.email ?? "",
    user?.password ?? "",
  );
  if (typeof answer === "string" || !answer.ok)
    throw new Error(`${action} failed: ${typeof answer === "string" ? answer : answer.message}`);
}

/** A bare request of the user record with the stored session's token, timed in the page. */
async function bareUser(browser: Browser, url: string, key: string): Promise<number> {
  const answer = await browser.executeAsync(
    (address: string, apikey: string, done: (a?: { ms: number } | string) => void) => {
      const stored = localStorage.getItem("orvane4:service-session");
      if (!stored) return done("no stored session");
      const token = (JSON.parse(stored) as { access_token: string }).access_token;
      const started = performance.now();
      fetch(address, {
        headers: { apikey, authorization: `Bearer ${token}` },
        cache: "no-store",
        credentials: "omit",
      })
        .then(async (response) => {
          await response.json();
          const ms = performance.now() - started;
          done(response.ok ? { ms } : `answered ${response.status}`);
        })
        .catch((error) => done(String(error)));
    },
    url,
    key,
  );
  if (typeof answer === "string") throw new Error(`the bare request of the user: ${answer}`);
  return answer.ms;
}

async function warmRoundTrip(browser: Browser, relay: Relay, key: string): Promise<number> {
  const times: number[] = [];
  // The first one may pay the preflight; the rest are the round trip alone.
  for (let k = 0; k <= kWarmFetches; k++)
    times.push(await bareUser(browser, `${relay.origin}/auth/v1/user`, key));
  return median(times.slice(1));
}

/** Opens main windows with the menu's key until there are `count`; answers every handle. */
async function openWindows(app: RunningApp, count: number): Promise<string[]> {
  const { browser } = app;
  for (let have = (await browser.getWindowHandles()).length; have < count; have++) {
    const window = await waitFor("a main window", async () =>
      (await xdotool("search", "--onlyvisible", "--pid", String(app.appPid)))
        .split("\n")
        .filter(Boolean)
        .pop(),
    );
    await xdotool("windowfocus", "--sync", window);
    await xdotool("key", "--clearmodifiers", "ctrl+shift+n");
    await waitFor(
      `window ${have + 1}`,
      async () => (await browser.getWindowHandles()).length > have,
    );
  }
  return browser.getWindowHandles();
}

interface StartFigures {
  follow: number;
  pageStart: number;
  cold: number;
  warm: number;
  requests: string[];
}

async function startFromStoredSession(
  service: TestService,
  relay: Relay,
  home: string,
): Promise<StartFigures> {
  relay.seen.length = 0;
  const app = await startApp({ service: servedBy(relay, service), home });
  try {
    const marks = await waitFor("the window's signed-in mark", () =>
      app.browser.execute(() => {
        const settled = performance.getEntriesByName("orvane:account-settled")[0] as
          PerformanceMark | undefined;
        const follow = performance.getEntriesByName("orvane:account-follow")[0];
        if (!settled || !follow) return null;
        return { follow: follow.startTime, settled: settled.startTime, cloud: settled.detail };
      }),
    );
    if (marks.cloud !== "on")
      throw new Error(`the window settled ${String(marks.cloud)}, not signed in`);
    const requests = relay.seen.map((r) => `${r.method} ${r.path.split("?")[0]} ${r.status}`);
    const fresh = `${relay.origin}/auth/v1/user?bench=${Date.now()}`;
    const cold = await bareUser(app.browser, fresh, service.publishableKey);
    const warm = await warmRoundTrip(app.browser, relay, service.publishableKey);
    return {
      follow: marks.settled - marks.follow,
      pageStart: marks.settled,
      cold,
      warm,
      requests,
    };
  } finally {
    await app.stop();
  }
}

async function benchStart(service: TestService, relay: Relay, user: TestUser) {
  // One sign-in leaves the session stored in this HOME; every start after it begins from it.
  relay.delayMs = 0;
  const first = await startApp({ service: servedBy(relay, service) });
  const home = first.home;
  try {
    await whenCloud(first.browser, "signed-out", "the first start");
    await callHook(first.browser, "signIn", user);
    await whenCloud(first.browser, "on", "the first start");
  } finally {
    await first.stop();
  }
  console.log("1. Start to the signed-in state from a stored session (medians)");
  console.log(
    "| added delay | follow → signed in | bare fetch, cold | ratio | bare fetch, warm | page start → signed in | requests of the start |",
  );
  console.log("|---|---|---|---|---|---|---|");
  for (const delay of kDelays) {
    relay.delayMs = delay;
    const runs: StartFigures[] = [];
    for (let run = 0; run < kRuns; run++)
      runs.push(await startFromStoredSession(service, relay, home));
    const follow = median(runs.map((r) => r.follow));
    const cold = median(runs.map((r) => r.cold));
    console.log(
      `| ${delay} ms | ${fixed(follow)} ms | ${fixed(cold)} ms | ${(follow / cold).toFixed(2)}× | ` +
        `${fixed(median(runs.map((r) => r.warm)))} ms | ${fixed(median(runs.map((r) => r.pageStart)))} ms | ` +
        `${runs.at(-1)!.requests.join(", ")} |`,
    );
  }
}

interface NextCall {
  window: number;
  ms: number;
  roundTrip: number;
}

async function fourWindowsDue(service: TestService, relay: Relay, user: TestUser, delay: number) {
  relay.delayMs = delay;
  const app = await startApp({ service: servedBy(relay, service) });
  try {
    const { browser } = app;
    await whenCloud(browser, "signed-out", "window 1");
    const handles = await openWindows(app, kWindows);
    if (handles.length !== kWindows) throw new Error(`${handles.length} windows, not ${kWindows}`);
    for (const [k, handle] of handles.entries()) {
      await browser.switchToWindow(handle);
      await whenCloud(browser, "signed-out", `window ${k + 1}`);
    }
    // One sign-in: every window holds the same session, due at the same moment.
    await browser.switchToWindow(handles[0]!);
    await callHook(browser, "signIn", user);
    const roundTrips: number[] = [];
    for (const [k, handle] of handles.entries()) {
      await browser.switchToWindow(handle);
      await whenCloud(browser, "on", `window ${k + 1}`);
      roundTrips.push(await warmRoundTrip(browser, relay, service.publishableKey));
    }
    const expiresAt = await browser.execute(
      (key: string) =>
        (JSON.parse(localStorage.getItem(key) ?? "null") as { expires_at: number })?.expires_at,
      kSessionKey,
    );
    const due = expiresAt * 1000 - kRefreshAheadMs;
    if (due - Date.now() < 1_000) {
      throw new Error(
        `the session fell due before the windows were ready; raise ORVANE_BENCH_TOKEN_SECONDS above ${kTokenSeconds}`,
      );
    }
    const armedAt = Date.now();
    for (const handle of handles) {
      await browser.switchToWindow(handle);
      await browser.execute((at: number) => {
        const page = window as unknown as BenchWindow;
        page.__benchNext = null;
        const heard: NonNullable<BenchWindow["__benchHeard"]> = {};
        page.__benchHeard = heard;
        addEventListener("storage", (event) => {
          if (event.key === "orvane4:service-session") heard.storage ??= Date.now();
        });
        setTimeout(() => {
          heard.fired = Date.now();
          const started = performance.now();
          const record = (answer: HookAnswer | string) =>
            (page.__benchNext = { ms: performance.now() - started, at: Date.now(), answer });
          page.__ORVANE_ACCOUNT__!.check().then(record, (error) => record(String(error)));
        }, at - Date.now());
      }, due);
    }
    const calls: NextCall[] = [];
    for (const [k, handle] of handles.entries()) {
      await browser.switchToWindow(handle);
      const next = await waitFor(`window ${k + 1}'s next call`, () =>
        browser.execute(() => (window as unknown as BenchWindow).__benchNext ?? null),
      );
      if (typeof next.answer === "string" || !next.answer.ok || next.answer.cloud !== "on") {
        throw new Error(`window ${k + 1}'s next call: ${JSON.stringify(next.answer)}`);
      }
      calls.push({ window: k + 1, ms: next.ms, roundTrip: roundTrips[k]! });
      if (process.env.ORVANE_BENCH_TIMELINE) {
        const heard = await browser.execute(
          () => (window as unknown as BenchWindow).__benchHeard ?? {},
        );
        const after = (at?: number) => (at === undefined ? "—" : `+${at - due}`);
        console.log(
          `  window ${k + 1}: call started ${after(heard.fired)}, storage event ` +
            `${after(heard.storage)}, answered ${after(next.at)} ms`,
        );
      }
    }
    const tokens = new Set<string>();
    for (const handle of handles) {
      await browser.switchToWindow(handle);
      tokens.add(
        await browser.execute(
          (key: string) => JSON.parse(localStorage.getItem(key) ?? "{}").refresh_token as string,
          kSessionKey,
        ),
      );
    }
    const refreshes = relay.seen.filter(
      (r) => r.at >= armedAt && r.method === "POST" && isRefresh(r.path),
    );
    // What the due moment cost on the wire, bench's own round-trip probes left out.
    const requests = relay.seen
      .filter((r) => r.at >= armedAt && !r.path.startsWith("/auth/v1/user?bench"))
      .map((r) => `${r.method} ${r.path.split("?")[0]}`);
    if (process.env.ORVANE_BENCH_TIMELINE)
      for (const r of relay.seen.filter((q) => q.at >= armedAt))
        console.log(
          `  +${r.at - due} → +${r.answeredAt - due} ms ${r.method} ${r.path.split("?")[0]} ${r.status}`,
        );
    return { calls, refreshes: refreshes.length, tokens: tokens.size, requests };
  } finally {
    await app.stop();
  }
}

async function benchFourWindows() {
  const service = await startService({
    args: ["--access-token-seconds", String(kTokenSeconds)],
  });
  const serviceRelay = await startRelay(service.serviceUrl);
  try {
    const user = await service.user();
    console.log(
      `2. ${kWindows} windows whose session fell due together (tokens of ${kTokenSeconds} s)`,
    );
    console.log(
      "| added delay | refresh requests seen (1 expected) | refresh tokens held after | window: next call, round trip, late (in round trips) | requests after the due moment |",
    );
    console.log("|---|---|---|---|---|");
    for (const delay of kDelays) {
      const { calls, refreshes, tokens, requests } = await fourWindowsDue(
        service,
        serviceRelay,
        user,
        delay,
      );
      const windows = calls
        .map(
          (c) =>
            `${c.window}: ${fixed(c.ms)} ms, ${fixed(c.roundTrip)} ms, ${fixed(c.ms - c.roundTrip)} ms ` +
            `(${((c.ms - c.roundTrip) / c.roundTrip).toFixed(1)})`,
        )
        .join("; ");
      const counted = new Map<string, number>();
      for (const r of requests) counted.set(r, (counted.get(r) ?? 0) + 1);
      const wire = Array.from(counted, ([r, n]) => `${n}× ${r}`).join(", ");
      console.log(`| ${delay} ms | ${refreshes} | ${tokens} | ${windows} | ${wire} |`);
      if (refreshes === 0) throw new Error("no refresh was seen: the session never fell due");
    }
  } finally {
    await serviceRelay.stop();
    await service.stop();
  }
}

it("prints the signed-in session's figures: a start from a stored session, four windows due together", async () => {
  const service = await startService();
  const relay = await startRelay(service.serviceUrl);
  try {
    const user = await service.user();
    await benchStart(service, relay, user);
    await benchFourWindows();
  } finally {
    await relay.stop();
    await service.stop();
  }
});
