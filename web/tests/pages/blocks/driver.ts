// What the block editor's browser scenarios ask of a browser, for Chromium (Playwright) and for
// WebKit (MiniBrowser through WebKitWebDriver): selection and paste differ between engines, so
// the same steps run in both.

import { spawn, type ChildProcess } from "node:child_process";
import { createServer } from "node:net";
import type { Browser as PwBrowser, Page } from "playwright-core";
import { remote, type Browser as WdBrowser } from "webdriverio";

export type Key = "End" | "Enter" | "ArrowDown" | "ArrowUp" | "Escape";
/** The WebDriver code of each key. */
const kKeyCodes: Record<Key, string> = {
  End: "\uE010",
  Enter: "\uE007",
  ArrowDown: "\uE015",
  ArrowUp: "\uE013",
  Escape: "\uE00C",
};

export interface EngineDriver {
  name: string;
  goto(url: string): Promise<void>;
  reload(): Promise<void>;
  /** Runs a function in the page with one JSON argument. */
  evaluate<A, R>(fn: (arg: A) => R, arg: A): Promise<R>;
  /** Clicks the first element matching `selector` whose text holds `text`. */
  click(selector: string, text?: string): Promise<void>;
  waitFor(selector: string, text?: string, timeoutMs?: number): Promise<void>;
  texts(selector: string): Promise<string[]>;
  press(key: Key): Promise<void>;
  /** Control held with one key. */
  control(key: string): Promise<void>;
  /** Control and Shift held with one digit key. */
  controlShiftDigit(digit: string): Promise<void>;
  type(text: string): Promise<void>;
  screenshot(path: string): Promise<void>;
  /** Errors the page threw. */
  errors(): Promise<string[]>;
  close(): Promise<void>;
}

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

export function playwrightDriver(browser: PwBrowser): () => Promise<EngineDriver> {
  return async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page: Page = await context.newPage();
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    const located = (selector: string, text?: string) =>
      (text === undefined
        ? page.locator(selector)
        : page.locator(selector, { hasText: text })
      ).first();
    return {
      name: "chromium",
      goto: async (url) => void (await page.goto(url)),
      reload: async () => void (await page.reload()),
      evaluate: (fn, arg) => page.evaluate(fn as never, arg) as never,
      click: (selector, text) => located(selector, text).click(),
      waitFor: (selector, text, timeout = 10_000) => located(selector, text).waitFor({ timeout }),
      texts: (selector) => page.locator(selector).allTextContents(),
      press: (key) => page.keyboard.press(key),
      controlShiftDigit: (digit) => page.keyboard.press(`Control+Shift+Digit${digit}`),
      control: (key) => page.keyboard.press(`Control+${key}`),
      type: (text) => page.keyboard.type(text),
      screenshot: async (path) => void (await page.screenshot({ path })),
      errors: async () => errors,
      close: () => context.close(),
    };
  };
}

export const kMiniBrowser =
  process.env.ORVANE_MINIBROWSER ?? "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const kWebDriver = process.env.ORVANE_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";

async function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => done(port));
    });
  });
}

const kErrorHook = `window.__blockErrors = []; window.addEventListener("error", (e) => window.__blockErrors.push(String(e.message)));`;

/** A MiniBrowser session of its own per call; needs a display (the suite runs under Xvfb). */
export function miniBrowserDriver(): () => Promise<EngineDriver> {
  return async () => {
    const port = await freePort();
    const driver: ChildProcess = spawn(kWebDriver, ["--host=local", `--port=${port}`], {
      stdio: "ignore",
    });
    const deadline = Date.now() + 60_000;
    while (
      Date.now() < deadline &&
      !(await fetch(`http://127.0.0.1:${port}/status`).then(
        (r) => r.ok,
        () => false,
      ))
    )
      await sleep(100);
    let browser: WdBrowser;
    try {
      browser = await remote({
        hostname: "127.0.0.1",
        port,
        logLevel: "warn",
        connectionRetryCount: 0,
        // A 1 MB note keeps the page busy for minutes in the benchmark.
        connectionRetryTimeout: 600_000,
        capabilities: {
          "wdio:enforceWebDriverClassic": true,
          browserName: "MiniBrowser",
          "webkitgtk:browserOptions": { binary: kMiniBrowser, args: ["--automation"] },
        } as WebdriverIO.Capabilities,
      });
    } catch (error) {
      driver.kill("SIGTERM");
      throw error;
    }
    await browser.setWindowSize(1280, 800).catch(() => undefined);
    // Elements are found in the page (their text as the page has it) and clicked where they are
    // drawn: an attribute set on an element inside the editor would be undone by the editor.
    // The point is inside the element's last line of text, so a click puts the cursor in it.
    const centre = async (selector: string, text: string | null) => {
      const find = (s: string, t: string | null) => {
        const hit = Array.from(document.querySelectorAll(s)).find(
          (element) => t === null || (element.textContent ?? "").includes(t),
        );
        if (!hit) return null;
        hit.scrollIntoView({ block: "center" });
        const range = document.createRange();
        range.selectNodeContents(hit);
        const lines = Array.from(range.getClientRects()).filter((rect) => rect.width > 0);
        const box = lines.length > 0 ? lines[lines.length - 1]! : hit.getBoundingClientRect();
        const x =
          lines.length > 0 ? box.right - Math.min(4, box.width / 2) : box.left + box.width / 2;
        return { x: Math.round(x), y: Math.round(box.top + box.height / 2) };
      };
      const first = await browser.execute(find, selector, text);
      if (!first) return null;
      // Once more after a frame: the scroll may have moved it.
      await sleep(50);
      return (await browser.execute(find, selector, text)) ?? first;
    };
    const waitFor = async (selector: string, text?: string, timeoutMs = 60_000) => {
      const end = Date.now() + timeoutMs;
      while (Date.now() < end) {
        const at = await centre(selector, text ?? null);
        if (at) return at;
        await sleep(100);
      }
      throw new Error(`timed out waiting for ${selector}${text ? ` holding "${text}"` : ""}`);
    };
    return {
      name: "webkit",
      goto: async (url) => {
        await browser.url(url);
        await browser.execute(kErrorHook);
      },
      reload: async () => {
        await browser.refresh();
        await browser.execute(kErrorHook);
      },
      evaluate: (fn, arg) => browser.execute(fn as never, arg as never) as never,
      click: async (selector, text) => {
        const at = await waitFor(selector, text);
        await browser
          .action("pointer")
          .move({ x: at.x, y: at.y, origin: "viewport" })
          .down()
          .up()
          .perform();
      },
      waitFor: async (selector, text, timeoutMs) => void (await waitFor(selector, text, timeoutMs)),
      texts: (selector) =>
        browser.execute(
          (s: string) =>
            Array.from(document.querySelectorAll(s), (element) => element.textContent ?? ""),
          selector,
        ),
      press: (key) => browser.keys([kKeyCodes[key]]),
      control: (key) => browser.keys(["\uE009", key]),
      // Control and Shift, then the digit; the modifiers are released at the end.
      controlShiftDigit: (digit) => browser.keys(["\uE009", "\uE008", digit]),
      type: async (text) => {
        // One key at a time, as typing is: the editor's input rules see each character.
        for (const character of text) await browser.keys([character]);
      },
      screenshot: async (path) => void (await browser.saveScreenshot(path)),
      errors: () =>
        browser.execute(
          () => (window as unknown as { __blockErrors?: string[] }).__blockErrors ?? [],
        ),
      close: async () => {
        await Promise.race([browser.deleteSession().catch(() => undefined), sleep(5000)]);
        driver.kill("SIGTERM");
        await Promise.race([new Promise((done) => driver.once("exit", done)), sleep(5000)]);
        if (driver.exitCode === null && driver.signalCode === null) driver.kill("SIGKILL");
      },
    };
  };
}
