// The real application driven through WebDriver: WebKitWebDriver (Debian's webkit2gtk-driver)
// starts build/orvane with the automation flag, and webdriverio speaks WebDriver Classic to it.
// Nothing is downloaded: the driver is the system's, and webdriverio connects to it by host and
// port. Run under a display (xvfb-run) and a D-Bus session (dbus-run-session); see
// scripts/test.d/e2e-web.
//
// Each start gets a fresh HOME with its own XDG folders, so the pages' storage, the settings
// file and the folder chooser's history start empty; pass the `home` of an earlier start to
// start again on the same storage. `stop()` ends the session, the app and the driver by pid,
// within a bound, and fails when any of their processes is left. With `service` (a test
// service's settings, as `startService()` answers them) the application is pointed at it
// through its three variables; without, it runs with the cloud off whatever the outside
// environment says.

import { execFile, spawn, type ChildProcess } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { remote, type ChainablePromiseElement } from "webdriverio";

const run = promisify(execFile);

export const kRepoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
export const kAppBinary = process.env.ORVANE_APP_BINARY ?? join(kRepoRoot, "build/orvane");
export const kDriverBinary = process.env.ORVANE_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";
/** Screenshots land here, one page image and one screen image per name. */
export const kResultsDir = join(kRepoRoot, "web/test-results");
export const kFolderChooserTitle = "Choose your Orvane vault folder";

const kDriverReadyMs = 10_000;
// A webview starting under Xvfb on a machine busy with other work takes tens of seconds.
const kStartMs = 90_000;
const kStopMs = 30_000;

export type Browser = WebdriverIO.Browser;

export interface StartOptions {
  /** The HOME of an earlier start, to start again on its storage; a fresh one by default. */
  home?: string;
  /** Arguments after the automation flag. */
  args?: string[];
  /** The online service the application uses; none: the cloud is off. */
  service?: AppService;
}

/** What the application is told of a service (`startService()`'s answer has these fields). */
export interface AppService {
  serviceUrl: string;
  publishableKey: string;
  /** The website listener's origin (`startService()`'s `websiteUrl`). */
  websiteUrl: string;
}

export const kServiceVariables = {
  serviceUrl: "ORVANE_SERVICE_URL",
  publishableKey: "ORVANE_PUBLISHABLE_KEY",
  websiteOrigin: "ORVANE_WEBSITE_ORIGIN",
} as const;

export interface AppScreenshot {
  page: string;
  screen: string;
}

export interface RunningApp {
  browser: Browser;
  /** This start's HOME (its XDG folders are inside it). */
  home: string;
  driverPid: number;
  appPid: number;
  /** The shell's `data-start` once the window's start settled ("normal" or "opened"). */
  start: string;
  /** Saves `<name>-page.png` (the page, through WebDriver) and `<name>-screen.png` (the X screen). */
  screenshot(name: string): Promise<AppScreenshot>;
  /** Answers the open GTK folder chooser by keys: Alt+Home, Ctrl+L, the path, Return. */
  chooseFolder(path: string): Promise<void>;
  /** Ends the session, the app and the driver; fails when a process of theirs is left. */
  stop(): Promise<void>;
}

export function freshHome(): string {
  return mkdtempSync(join(tmpdir(), "orvane-app-"));
}

/** The environment of one start: HOME and XDG folders inside it, a private runtime folder. */
export function appEnvironment(
  home: string,
  runtime = mkdtempSync(join(tmpdir(), "orvane-runtime-")),
  service?: AppService,
): NodeJS.ProcessEnv {
  const folders = {
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_STATE_HOME: join(home, ".local/state"),
  };
  for (const folder of Object.values(folders)) mkdirSync(folder, { recursive: true });
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    HOME: home,
    ...folders,
    XDG_RUNTIME_DIR: runtime,
  };
  // The driver adds its own inspector address; one left over from outside must not count.
  delete env.WEBKIT_INSPECTOR_SERVER;
  delete env.WEBKIT_INSPECTOR_HTTP_SERVER;
  delete env.WAYLAND_DISPLAY;
  env.GDK_BACKEND = "x11";
  env.NO_AT_BRIDGE = "1";
  for (const name of Object.values(kServiceVariables)) delete env[name];
  if (service) {
    env[kServiceVariables.serviceUrl] = service.serviceUrl;
    env[kServiceVariables.publishableKey] = service.publishableKey;
    env[kServiceVariables.websiteOrigin] = service.websiteUrl;
  }
  return env;
}

export function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() =>
        typeof address === "object" && address
          ? resolvePort(address.port)
          : reject(new Error("no port")),
      );
    });
  });
}

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

export async function until<T>(
  what: string,
  timeoutMs: number,
  probe: () => Promise<T | undefined> | T | undefined,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let lastError: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline)
      throw new Error(`timed out waiting for ${what}${lastError ? `: ${String(lastError)}` : ""}`);
    await sleep(100);
  }
}

/** Parent pid and state of a process, or undefined when it is gone. */
function processStat(pid: number): { ppid: number; state: string; name: string } | undefined {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const close = stat.lastIndexOf(")");
    const fields = stat.slice(close + 2).split(" ");
    return {
      ppid: Number(fields[1]),
      state: fields[0] ?? "",
      name: stat.slice(stat.indexOf("(") + 1, close),
    };
  } catch {
    return undefined;
  }
}

function isRunning(pid: number): boolean {
  const stat = processStat(pid);
  return stat !== undefined && stat.state !== "Z" && stat.state !== "X";
}

/** Every live process below `root`, children before grandchildren. */
function descendants(root: number): number[] {
  const byParent = new Map<number, number[]>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = processStat(Number(entry));
    if (!stat) continue;
    byParent.set(stat.ppid, [...(byParent.get(stat.ppid) ?? []), Number(entry)]);
  }
  const found: number[] = [];
  const queue = [root];
  while (queue.length > 0) {
    for (const child of byParent.get(queue.shift()!) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found.filter(isRunning);
}

function signal(pid: number, name: NodeJS.Signals) {
  try {
    process.kill(pid, name);
  } catch {
    // Already gone.
  }
}

async function endWithin(pids: number[], ms: number): Promise<number[]> {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline && pids.some(isRunning)) await sleep(50);
  return pids.filter(isRunning);
}

export async function xdotool(...args: string[]): Promise<string> {
  const { stdout } = await run("xdotool", args, { timeout: 20_000 });
  return stdout.trim();
}

/** WebKitWebDriver on a free local port, answering its status. */
export async function startDriver(
  env: NodeJS.ProcessEnv,
): Promise<{ driver: ChildProcess; port: number; output: string[] }> {
  const port = await freePort();
  const driver = spawn(kDriverBinary, ["--host=local", `--port=${port}`], {
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  const output: string[] = [];
  const keep = (chunk: Buffer) => output.push(chunk.toString());
  driver.stdout?.on("data", keep);
  driver.stderr?.on("data", keep);
  await until(`WebKitWebDriver on port ${port}`, kDriverReadyMs, async () => {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${output.join("")}`);
    const answer = await fetch(`http://127.0.0.1:${port}/status`).catch(() => undefined);
    return answer?.ok ? true : undefined;
  });
  return { driver, port, output };
}

/** Starts the application under WebDriver and waits until its window's start has settled. */
/** A WebDriver session on the driver at `port`, which starts `binary` with `args`. */
export function webkitSession(port: number, binary: string, args: string[]): Promise<Browser> {
  return remote({
    hostname: "127.0.0.1",
    port,
    logLevel: "warn",
    connectionRetryCount: 0,
    capabilities: {
      "wdio:enforceWebDriverClassic": true,
      "webkitgtk:browserOptions": { binary, args },
    } as WebdriverIO.Capabilities,
  });
}

export async function startApp(options: StartOptions = {}): Promise<RunningApp> {
  const home = options.home ?? freshHome();
  const runtime = mkdtempSync(join(tmpdir(), "orvane-runtime-"));
  const env = appEnvironment(home, runtime, options.service);
  const { driver, port, output } = await startDriver(env);
  const driverPid = driver.pid!;
  let browser: Browser | undefined;
  let appPid = 0;

  let stopped = false;
  const stop = async () => {
    // Once only: a second call must not signal pids that may since have been reused.
    if (stopped) return;
    stopped = true;
    const tree = [...new Set([appPid, ...descendants(driverPid)].filter((pid) => pid > 0))];
    // The app first and by itself, the way a user quits, so the pages' storage is written out.
    if (appPid > 0) {
      signal(appPid, "SIGTERM");
      if ((await endWithin([appPid], kStopMs)).length > 0) signal(appPid, "SIGKILL");
    }
    if (browser) await Promise.race([browser.deleteSession().catch(() => {}), sleep(kStopMs)]);
    const driverEnded = new Promise<void>((done) =>
      driver.exitCode !== null || driver.signalCode !== null
        ? done()
        : driver.once("exit", () => done()),
    );
    signal(driverPid, "SIGTERM");
    if ((await endWithin([driverPid], kStopMs)).length > 0) signal(driverPid, "SIGKILL");
    // Reaped, so its pid is really free when stop answers.
    await Promise.race([driverEnded, sleep(kStopMs)]);
    const left = await endWithin([driverPid, ...tree], kStopMs);
    for (const pid of left) signal(pid, "SIGKILL");
    // The runtime folder belongs to this start only; HOME stays for a restart.
    rmSync(runtime, { recursive: true, force: true });
    if (left.length > 0) {
      throw new Error(
        `processes left after stop: ${left.map((pid) => `${pid} ${processStat(pid)?.name ?? "?"}`).join(", ")}`,
      );
    }
  };

  try {
    browser = await webkitSession(port, kAppBinary, ["--automation", ...(options.args ?? [])]);
    appPid = await until("the application's process", kStartMs, () =>
      descendants(driverPid).find((pid) => processStat(pid)?.name === "orvane"),
    );
    const start = await until("the shell's start", kStartMs, async () => {
      const value = await browser!.execute(
        () => document.querySelector("main.app-shell")?.getAttribute("data-start") ?? null,
      );
      return value && value !== "starting" ? value : undefined;
    });
    const session = browser;
    return {
      browser: session,
      home,
      driverPid,
      appPid,
      start,
      async screenshot(name) {
        mkdirSync(kResultsDir, { recursive: true });
        const page = join(kResultsDir, `${name}-page.png`);
        const screen = join(kResultsDir, `${name}-screen.png`);
        await session.saveScreenshot(page);
        await run("import", ["-window", "root", screen], { timeout: 20_000 });
        return { page, screen };
      },
      async chooseFolder(path) {
        const window = await until(`the window "${kFolderChooserTitle}"`, kStartMs, async () => {
          const found = await xdotool(
            "search",
            "--onlyvisible",
            "--name",
            `^${kFolderChooserTitle}$`,
          ).catch(() => "");
          return found.split("\n").filter(Boolean).pop();
        });
        // Keys sent before the chooser has the focus would go to the main window, and the chooser
        // would then take whatever folder it shows: the chooser is made active, and checked to be.
        const focusChooser = () =>
          until("the folder chooser to have the focus", kStartMs, async () => {
            await xdotool("windowactivate", "--sync", window).catch(() =>
              xdotool("windowfocus", "--sync", window),
            );
            // No window manager runs under Xvfb: the input focus is read, not the active window.
            const active = await xdotool("getwindowfocus").catch(() => "");
            return active.trim() === window.trim() ? true : (await sleep(100), undefined);
          });
        await focusChooser();
        // Keys go to the focused window through XTEST, as a person's would. The chooser opens on
        // its recent files, where a typed folder is not taken: Alt+Home goes to the home folder
        // first, then Ctrl+L opens the location bar.
        await xdotool("key", "--clearmodifiers", "alt+Home");
        await sleep(300);
        await focusChooser();
        await xdotool("key", "--clearmodifiers", "ctrl+l");
        await sleep(200);
        // Without a closing "/": with one, the completion list offers the folder's own sub-folders
        // and a Return may take one of them.
        await xdotool("type", "--delay", "5", path.replace(/\/+$/, ""));
        await sleep(300);
        // The location bar may have completed the text with a selected suffix: drop it.
        await xdotool("key", "Delete");
        // One Return, and only one: the chooser looks the typed folder up by itself and answers
        // once it has, which on a busy machine takes over a second. A second Return sent meanwhile
        // lands, once the chooser is gone, in the main window, where the connect sheet has just
        // put the focus on "Connect": the sheet connects and closes before the test sees it.
        await focusChooser();
        await xdotool("key", "Return");
        await until("the folder chooser to close", kStartMs, async () => {
          const still = await xdotool(
            "search",
            "--onlyvisible",
            "--name",
            `^${kFolderChooserTitle}$`,
          ).catch(() => "");
          return still === "" ? true : undefined;
        }).catch(async (error: unknown) => {
          // What the chooser showed, for the failure's reader.
          mkdirSync(kResultsDir, { recursive: true });
          await run("import", [
            "-window",
            "root",
            join(kResultsDir, "folder-chooser-stuck-screen.png"),
          ]).catch(() => {});
          throw error;
        });
      },
      stop,
    };
  } catch (error) {
    await stop().catch(() => {});
    throw new Error(
      `${error instanceof Error ? error.message : String(error)}\n-- driver output:\n${output.join("")}`,
      { cause: error },
    );
  }
}

/**
 * Opens a second main window the way a person does, with the menu's key in the focused main
 * window, and answers the session's handles: the window that was current, the new one, and all.
 */
export async function openSecondWindow(
  app: RunningApp,
): Promise<{ first: string; second: string; handles: string[] }> {
  const { browser } = app;
  const first = await browser.getWindowHandle();
  const window = await until("the main window", kUserWaitMs, async () =>
    (await xdotool("search", "--onlyvisible", "--pid", String(app.appPid)))
      .split("\n")
      .filter(Boolean)
      .pop(),
  );
  await xdotool("windowfocus", "--sync", window);
  await xdotool("key", "--clearmodifiers", "ctrl+shift+n");
  const handles = await until("a second window handle", kUserWaitMs, async () => {
    const all = await browser.getWindowHandles();
    return all.length === 2 ? all : undefined;
  });
  return { first, second: handles.find((handle) => handle !== first) ?? "", handles };
}

/** How long a user-visible condition may take on a busy machine before a test gives up on it. */
export const kUserWaitMs = 60_000;

/**
 * How long a test watches for something that must not happen (a navigation, a write, a change in
 * another window): no condition can say that it never comes. The suites' one fixed wait, always
 * after every condition the step shows has been awaited.
 */
export const kQuietMs = 1_000;
export const watchQuietly = (ms = kQuietMs) => sleep(ms);

/**
 * What stands in the way of a person using `element` now: null when it is displayed, enabled and
 * its centre is its own (or a child's) to click; else a sentence naming what is wrong, with the
 * element that covers it.
 */
async function obstacle(browser: Browser, element: WebdriverIO.Element): Promise<string | null> {
  if (!(await element.isExisting())) return "it is not in the page";
  if (!(await element.isDisplayed())) return "it is not displayed";
  if (!(await element.isEnabled())) return "it is disabled";
  return browser.execute(
    (target: Element) => {
      // Brought to the middle of its scroller, as a person scrolls to what they want to use,
      // clear of the bars and buttons that float at a scroller's edges.
      target.scrollIntoView({ block: "center", inline: "nearest" });
      const box = target.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) return "it has no size";
      // The centre of its part inside the window, where WebDriver's click lands: an element
      // taller than the window is clicked in its visible part.
      const left = Math.max(box.left, 0);
      const right = Math.min(box.right, window.innerWidth);
      const top = Math.max(box.top, 0);
      const bottom = Math.min(box.bottom, window.innerHeight);
      if (right <= left || bottom <= top) return "it is outside the window";
      const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
      if (hit === null) return "its centre is outside the window";
      if (hit === target || target.contains(hit)) return null;
      const name = (node: Element) => {
        const label = node.getAttribute("aria-label") ?? node.textContent?.trim().slice(0, 40);
        return `<${node.tagName.toLowerCase()}${node.id ? ` id="${node.id}"` : ""}${node.className && typeof node.className === "string" ? ` class="${node.className}"` : ""}>${label ? ` ("${label}")` : ""}`;
      };
      return `it is covered by ${name(hit)}`;
    },
    element as unknown as Element,
  );
}

/** Where an element is: a selector for `browser.$`, or a function that finds it afresh. */
export type Locator =
  string | (() => ChainablePromiseElement | Promise<WebdriverIO.Element> | WebdriverIO.Element);

/** What a condition answers once it holds: its value without the falsy ones. */
export type Held<T> = Exclude<T, false | null | undefined | 0 | "">;

const locate = async (browser: Browser, where: Locator): Promise<WebdriverIO.Element> =>
  (typeof where === "string"
    ? await browser.$(where)
    : await where()) as unknown as WebdriverIO.Element;

/**
 * The suites' one condition wait: polls `probe` until it answers a truthy value and answers it;
 * on expiry the error names `what` was awaited (and the probe's last error, if any).
 */
export async function waitFor<T>(
  what: string,
  probe: () => Promise<T> | T,
  timeoutMs = kUserWaitMs,
): Promise<Held<T>> {
  return until(what, timeoutMs, async () => {
    const value = await probe();
    return value ? (value as Held<T>) : undefined;
  });
}

/** Waits until the element is in the page (displayed or not) and answers it. */
export async function whenPresent(
  browser: Browser,
  what: string,
  where: Locator,
  timeoutMs = kUserWaitMs,
): Promise<WebdriverIO.Element> {
  return waitFor(
    `${what} to be in the page`,
    async () => {
      const element = await locate(browser, where);
      return (await element.isExisting()) ? element : undefined;
    },
    timeoutMs,
  );
}

/** Waits until the element is displayed and answers it. */
export async function whenShown(
  browser: Browser,
  what: string,
  where: Locator,
  timeoutMs = kUserWaitMs,
): Promise<WebdriverIO.Element> {
  return waitFor(
    `${what} to be displayed`,
    async () => {
      const element = await locate(browser, where);
      return (await element.isExisting()) && (await element.isDisplayed()) ? element : undefined;
    },
    timeoutMs,
  );
}

/** Waits until the element has left the page. */
export async function whenGone(
  browser: Browser,
  what: string,
  where: Locator,
  timeoutMs = kUserWaitMs,
): Promise<void> {
  await waitFor(
    `${what} to leave the page`,
    async () => !(await (await locate(browser, where)).isExisting()),
    timeoutMs,
  );
}

/**
 * Waits until a person could use the element (displayed, enabled, not covered) and answers it.
 * On expiry the error names what was awaited and what stood in the way.
 */
export async function whenUsable(
  browser: Browser,
  what: string,
  where: Locator,
  timeoutMs = kUserWaitMs,
): Promise<WebdriverIO.Element> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    // Looked up afresh each time: the page may replace the element while it gets ready.
    const current = await locate(browser, where).catch(() => undefined);
    const last = current
      ? ((await obstacle(browser, current).catch((error: unknown) => String(error))) ?? "")
      : "it is not in the page";
    if (last === "" && current) return current;
    if (Date.now() > deadline)
      throw new Error(`timed out waiting for ${what} to be usable: ${last}`);
    await sleep(100);
  }
}

/** Clicks the element once a person could: never a covered or disabled one. */
export async function clickWhenUsable(
  browser: Browser,
  what: string,
  where: Locator,
  timeoutMs = kUserWaitMs,
): Promise<void> {
  await (await whenUsable(browser, what, where, timeoutMs)).click();
}
