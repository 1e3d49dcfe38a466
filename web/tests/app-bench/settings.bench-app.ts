// Settings in the real application. 1. A click on "Settings" to the Account section painted,
// beside a click on "Notes" to its list painted (the same window, the same wait for the frame
// after the view is in the document, and the section's own User Timing mark). 2. A scripted
// minute of focus, visibility, storage and preference storms on a signed-in window showing
// Settings › AI, against a test service through a relay that notes every automation-status
// read: how many reads, and the most ever in flight together. Figures are printed; nothing is
// asserted about time. ORVANE_BENCH_SECONDS shortens the minute, ORVANE_BENCH_RUNS the clicks.

import { it } from "vitest";
import { startApp, waitFor, type Browser } from "../app/harness";
import { notesFolder, startOn } from "../app/folder-window";
import { startService } from "../service/start-service";
import { median } from "./bench-vault";
import { startRelay } from "./service-relay";

const kRuns = Number(process.env.ORVANE_BENCH_RUNS ?? 9);
const kSeconds = Number(process.env.ORVANE_BENCH_SECONDS ?? 60);
const kBurstEverySeconds = 5;
const kEventsPerBurst = 40;
const kStatusPath = "/rest/v1/automation_policies/select";
const kGroupsPath = "/rest/v1/organization_groups/select";
const fixed = (ms: number) => ms.toFixed(1);

/** Clicks the link and answers the time to the frame after `ready` is in the document. */
function clickToPaint(browser: Browser, link: string, ready: string, mark: string | null) {
  return browser.executeAsync(
    (
      linkSelector: string,
      readySelector: string,
      markName: string | null,
      done: (v: unknown) => void,
    ) => {
      const start = performance.now();
      const finish = () =>
        requestAnimationFrame(() =>
          requestAnimationFrame(() => {
            const marked = markName
              ? performance
                  .getEntriesByName(markName)
                  .filter((e) => e.startTime >= start)
                  .at(0)
              : undefined;
            done({ ms: performance.now() - start, mark: marked ? marked.startTime - start : null });
          }),
        );
      const observer = new MutationObserver(() => {
        if (!document.querySelector(readySelector)) return;
        observer.disconnect();
        finish();
      });
      observer.observe(document.body, { childList: true, subtree: true, attributes: true });
      const anchor = document.querySelector<HTMLElement>(linkSelector);
      if (!anchor) return done(`no ${linkSelector}`);
      anchor.click();
    },
    link,
    ready,
    mark,
  ) as Promise<{ ms: number; mark: number | null } | string>;
}

async function backToEditor(browser: Browser) {
  await browser.executeAsync((done: () => void) => {
    history.back();
    setTimeout(done, 400);
  });
}

it("prints a click on Settings beside a click on Notes", async () => {
  const files: Record<string, string> = {};
  for (let i = 0; i < 50; i++) files[`Note ${i}.md`] = `# Note ${i}\n\nText of note ${i}.\n`;
  const app = await startOn(notesFolder(files));
  const { browser } = app;
  try {
    // Narrow, so the bottom bar's "Notes" link is there beside the sidebar's "Settings" row.
    await browser.setWindowSize(860, 760);
    await waitFor("the bottom bar", () =>
      browser.execute(() => document.querySelector(".bottom-bar a[href='/app/notes']") !== null),
    );
    const settings: number[] = [];
    const marks: number[] = [];
    const notes: number[] = [];
    for (let run = 0; run < kRuns; run++) {
      const s = await clickToPaint(
        browser,
        "a.settings-row",
        ".settings-panel[data-section='account']",
        "orvane:settings-painted",
      );
      if (typeof s === "string") throw new Error(s);
      settings.push(s.ms);
      if (s.mark !== null) marks.push(s.mark);
      await backToEditor(browser);
      const n = await clickToPaint(
        browser,
        ".bottom-bar a[href='/app/notes']",
        ".notes-view-row",
        null,
      );
      if (typeof n === "string") throw new Error(n);
      notes.push(n.ms);
      await backToEditor(browser);
    }
    console.log("1. A click to the view painted (median of %d)", kRuns);
    console.log("| view | click to painted | section's mark |");
    console.log("|---|---|---|");
    console.log(
      // The mark comes from the section's own effect; on a slow run it may land after the frame
      // that ended the wait, and the row says so rather than reading an empty list.
      `| Settings › Account | ${fixed(median(settings))} ms | ${
        marks.length > 0 ? `${fixed(median(marks))} ms` : "not yet set at the frame"
      } |`,
    );
    console.log(`| Notes | ${fixed(median(notes))} ms | — |`);
    console.log(
      `ratio Settings / Notes: ${(median(settings) / median(notes)).toFixed(2)} (target ≤ 1.5)`,
    );
  } finally {
    await app.stop();
  }
});

it("prints the automation-status reads through a minute of storms", async () => {
  const service = await startService();
  const relay = await startRelay(service.serviceUrl);
  try {
    const user = await service.user();
    const app = await startApp({
      service: {
        serviceUrl: relay.origin,
        publishableKey: service.publishableKey,
        websiteUrl: service.websiteUrl,
      },
    });
    const { browser } = app;
    try {
      const answer = await browser.executeAsync(
        (email: string, password: string, done: (a: unknown) => void) => {
          const hook = (
            window as unknown as {
              __ORVANE_ACCOUNT__?: { signIn(e: string, p: string): Promise<unknown> };
            }
          ).__ORVANE_ACCOUNT__;
          if (!hook) return done("no account hook");
          hook.signIn(email, password).then(done, (error) => done(String(error)));
        },
        user.email,
        user.password,
      );
      if (typeof answer === "string") throw new Error(answer);
      await browser.url(new URL("/app/settings/ai", await browser.getUrl()).href);
      await waitFor("the AI section ready", () =>
        browser.execute(() => {
          const select = document.querySelector(
            ".settings-content select",
          ) as HTMLSelectElement | null;
          return select !== null && !select.disabled;
        }),
      );
      const begin = Date.now();
      relay.seen.length = 0;
      let bursts = 0;
      while (Date.now() - begin < kSeconds * 1000) {
        bursts += 1;
        await browser.execute((count: number) => {
          for (let i = 0; i < count; i++) {
            const kind = i % 4;
            if (kind === 0) window.dispatchEvent(new Event("focus"));
            else if (kind === 1) document.dispatchEvent(new Event("visibilitychange"));
            else if (kind === 2)
              window.dispatchEvent(
                new StorageEvent("storage", { key: "orvane4:bench", newValue: String(i) }),
              );
            else window.dispatchEvent(new Event("orvane4:ai-preferences"));
          }
        }, kEventsPerBurst);
        await new Promise((done) =>
          setTimeout(done, Math.min(kBurstEverySeconds, kSeconds) * 1000),
        );
      }
      // The last burst's read has its answer.
      await new Promise((done) => setTimeout(done, 1_000));
      const reads = relay.seen.filter((r) => r.path.startsWith(kStatusPath));
      const groups = relay.seen.filter((r) => r.path.startsWith(kGroupsPath));
      // A read runs from its first request's arrival to its second's answer.
      const spans = reads.map((r, i) => ({
        from: r.at,
        to: groups[i]?.answeredAt ?? r.answeredAt,
      }));
      let most = 0;
      for (const span of spans)
        most = Math.max(most, spans.filter((o) => o.from < span.to && span.from < o.to).length);
      console.log(
        "2. Automation-status reads over %d s of storms (%d bursts of %d events)",
        kSeconds,
        bursts,
        kEventsPerBurst,
      );
      console.log("| reads | allowed (2 + one per burst) | most in flight together | answers |");
      console.log("|---|---|---|---|");
      console.log(
        `| ${reads.length} | ${2 + bursts} | ${most} | ${[...new Set(reads.map((r) => r.status))].join(", ")} |`,
      );
    } finally {
      await app.stop();
    }
  } finally {
    await relay.stop();
    await service.stop();
  }
});
