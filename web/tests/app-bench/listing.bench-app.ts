// `vault_list` of a large connected folder called from a page of the real application, through
// the bridge as the note list calls it, beside `find -printf` and `rg --files` of the same folder
// and `orvane-invoke vault_list` (the same listing as a process), all from one run with the
// rounds interleaved. The page's time is split where it goes: the native side until the reply's
// headers arrive, the body's transfer into a string, and JSON.parse, from rounds with the page's
// fetch and JSON.parse wrapped (the headline rounds call the bridge untouched). Figures are
// printed, nothing is asserted about time; the last line is the row of scripts/bench's table.

import { spawnSync } from "node:child_process";
import { join } from "node:path";
import { it } from "vitest";
import { kRepoRoot, startApp, until, type Browser } from "../app/harness";
import { benchVault, dropGeneratedVault, identityOf, median, seedRoot } from "./bench-vault";

const kRuns = Number(process.env.ORVANE_BENCH_RUNS ?? 7);
const kInvoke = process.env.ORVANE_INVOKE_BIN ?? join(kRepoRoot, "build/orvane-invoke");

interface PageCall {
  ms: number;
  files: number;
}

interface SplitCall extends PageCall {
  headers: number;
  body: number;
  parse: number;
  chars: number;
  bytes: number;
  shared: boolean;
}

type Answer<T> = { call: T | null; error: string | null };

type Bridge = { invoke(command: string, args: unknown): Promise<unknown> };

async function pageList(browser: Browser, vault: string): Promise<PageCall> {
  return browser
    .executeAsync((path: string, done: (value: Answer<PageCall>) => void) => {
      const bridge = (window as unknown as { __ORVANE__: Bridge }).__ORVANE__;
      const started = performance.now();
      bridge.invoke("vault_list", { vault: path }).then(
        (answer) =>
          done({
            call: {
              ms: performance.now() - started,
              files: (answer as { files: unknown[] }).files.length,
            },
            error: null,
          }),
        (error) => done({ call: null, error: String(error) }),
      );
    }, vault)
    .then(expectCall);
}

// The same call with the page's fetch, text decoding and JSON.parse wrapped for the time of the
// call: when the headers arrive, when the answer is a string, how long its parse takes. A large
// answer reaches the page through shared memory before its headers (which then name it): its
// transfer counts in "until the headers" and "to a string" is its decoding alone (none when it
// came decoded).
async function splitList(browser: Browser, vault: string): Promise<SplitCall> {
  return browser
    .executeAsync((path: string, done: (value: Answer<SplitCall>) => void) => {
      const bridge = (window as unknown as { __ORVANE__: Bridge }).__ORVANE__;
      const realFetch = window.fetch;
      const realParse = JSON.parse;
      const realDecode = TextDecoder.prototype.decode;
      let shared = false;
      let headersAt = NaN;
      let bodyAt = NaN;
      let parseMs = NaN;
      let body = "";
      window.fetch = async (...args: Parameters<typeof fetch>) => {
        const response = await realFetch(...args);
        headersAt = performance.now();
        shared = response.headers.has("Orvane-Shared-Answer");
        const text = response.text.bind(response);
        response.text = async () => {
          body = await text();
          bodyAt = performance.now();
          return body;
        };
        return response;
      };
      TextDecoder.prototype.decode = function (
        this: TextDecoder,
        ...args: Parameters<TextDecoder["decode"]>
      ) {
        const decoded = realDecode.apply(this, args);
        if (shared && Number.isNaN(bodyAt)) {
          body = decoded;
          bodyAt = performance.now();
        }
        return decoded;
      };
      JSON.parse = ((text: string, reviver?: Parameters<typeof JSON.parse>[1]) => {
        const at = performance.now();
        // Text valid as UTF-8 arrives in shared memory already decoded: nothing to time there.
        if (shared && Number.isNaN(bodyAt) && typeof text === "string" && text.length > 100_000) {
          body = text;
          bodyAt = at;
        }
        const value: unknown = realParse(text, reviver);
        if (text === body) parseMs = performance.now() - at;
        return value;
      }) as typeof JSON.parse;
      const restore = () => {
        window.fetch = realFetch;
        JSON.parse = realParse;
        TextDecoder.prototype.decode = realDecode;
      };
      const started = performance.now();
      bridge.invoke("vault_list", { vault: path }).then(
        (answer) => {
          const ms = performance.now() - started;
          restore();
          done({
            call: {
              ms,
              files: (answer as { files: unknown[] }).files.length,
              headers: headersAt - started,
              body: bodyAt - headersAt,
              parse: parseMs,
              chars: body.length,
              bytes: new TextEncoder().encode(body).length,
              shared,
            },
            error: null,
          });
        },
        (error) => {
          restore();
          done({ call: null, error: String(error) });
        },
      );
    }, vault)
    .then(expectCall);
}

function expectCall<T>(answer: Answer<T>): T {
  if (answer.call === null) throw new Error(`vault_list from the page failed: ${answer.error}`);
  return answer.call;
}

// Wall time of a program with its output thrown away, as the native listing benchmark runs peers.
function timeProcess(argv: string[]): number {
  const started = performance.now();
  const ran = spawnSync(argv[0]!, argv.slice(1), { stdio: "ignore", maxBuffer: 0 });
  const ms = performance.now() - started;
  if (ran.error || ran.status !== 0)
    throw new Error(`${argv[0]} failed: ${ran.error?.message ?? `status ${ran.status}`}`);
  return ms;
}

const settleMs = (ms: number) => new Promise((done) => setTimeout(done, ms));

it("prints vault_list from a page beside find and rg", async () => {
  const vault = benchVault();
  const rootId = identityOf(vault);
  const peers = {
    invoke: [kInvoke, "vault_list", JSON.stringify({ vault })],
    find: ["find", vault, "-type", "f", "-printf", "%T@ %s %p\n"],
    rg: ["rg", "--files", vault],
  };
  const app = await startApp();
  try {
    const { browser } = app;
    await seedRoot(browser, vault, rootId);
    await browser.refresh();
    // The window lists and watches the root itself first; the calls below start once it is done.
    await until("the connected folder's rows", 300_000, async () =>
      (await browser.$$("nav[aria-label='Notes'] [data-doc-id]").length) > 0 ? true : undefined,
    );
    await settleMs(3000);

    const first = await pageList(browser, vault);
    const page: number[] = [];
    const split: SplitCall[] = [];
    const times = { invoke: [] as number[], find: [] as number[], rg: [] as number[] };
    // One warm-up round of every process, then the measured rounds, each one in turn.
    for (const argv of Object.values(peers)) timeProcess(argv);
    for (let round = 0; round < kRuns; round++) {
      page.push((await pageList(browser, vault)).ms);
      split.push(await splitList(browser, vault));
      times.invoke.push(timeProcess(peers.invoke));
      times.find.push(timeProcess(peers.find));
      times.rg.push(timeProcess(peers.rg));
    }
    await app.screenshot("bench-listing-connected");

    const ours = median(page);
    const find = median(times.find);
    const rg = median(times.rg);
    const invoke = median(times.invoke);
    const last = split[split.length - 1]!;
    const fmt = (ms: number) => `${ms.toFixed(0)} ms`;
    const mb = (bytes: number) => `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
    console.log(
      [
        `vault: ${vault}`,
        `vault_list from the page: ${first.files} files, answer ${mb(last.bytes)} (${last.chars} characters); ${kRuns} rounds after the first, medians`,
        `  first call from the page            ${fmt(first.ms)}`,
        `  vault_list from the page, warm      ${fmt(ours)}   (runs: ${page.map(fmt).join(", ")})`,
        `    of which (wrapped rounds, total ${fmt(median(split.map((s) => s.ms)))}): until the headers ${fmt(median(split.map((s) => s.headers)))},` +
          ` ${last.shared ? "decoded from shared memory" : "body to a string"} ${fmt(median(split.map((s) => s.body)))}, JSON.parse ${fmt(median(split.map((s) => s.parse)))}`,
        `  orvane-invoke vault_list (process)  ${fmt(invoke)}`,
        `  find -printf                        ${fmt(find)}`,
        `  rg --files                          ${fmt(rg)}`,
        `ratios of medians (>1: ours is faster): find / page ${(find / ours).toFixed(2)}, rg / page ${(rg / ours).toFixed(2)}, process / page ${(invoke / ours).toFixed(2)}`,
        "",
        `| \`vault_list\` from a page in the real application | ${fmt(ours)} (first ${fmt(first.ms)}; answer ${mb(last.bytes)}) | \`find -printf\` ${fmt(find)}, \`rg --files\` ${fmt(rg)} | ${(find / ours).toFixed(2)}, ${(rg / ours).toFixed(2)} |`,
      ].join("\n"),
    );
  } finally {
    await app.stop();
    dropGeneratedVault(vault);
  }
});
