// Headless Debian Chromium for the page tests, with the fake bridge injected before any script
// of the page runs. Never downloads a browser: it drives the system's own.

import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import {
  buildFakeBridge,
  type FakeAnswer,
  type FakeBridgeConfig,
  type FakeCall,
} from "../../src/native/testing/fake-bridge";

export const kChromium = process.env.ORVANE_CHROMIUM ?? "/usr/bin/chromium";

export async function launchBrowser(): Promise<Browser> {
  // launch() gives every run a fresh temporary profile (its own --user-data-dir).
  return chromium.launch({
    executablePath: kChromium,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

/** The source that installs the fake as the page's bridge, frozen like the real one. */
function fakeBridgeScript(config: FakeBridgeConfig): string {
  return `(() => {
    const { bridge, control } = (${buildFakeBridge.toString()})(${JSON.stringify(config)});
    Object.defineProperty(window, "__ORVANE__", { value: bridge, writable: false, configurable: false });
    Object.defineProperty(window, "__ORVANE_FAKE__", { value: control });
  })();`;
}

export interface PageOptions {
  /** Without a label the page runs as in a plain browser, with no bridge at all. */
  windowLabel?: string;
  answers?: Record<string, FakeAnswer | FakeAnswer[]>;
  userAgent?: string;
}

export interface TestPage {
  page: Page;
  context: BrowserContext;
  errors: string[];
  calls(): Promise<FakeCall[]>;
  /** The commands called, without the subscriptions. */
  commands(): Promise<string[]>;
  emit(event: string, payload: unknown): Promise<void>;
  close(): Promise<void>;
}

export async function openPage(
  browser: Browser,
  url: string,
  options: PageOptions = {},
): Promise<TestPage> {
  const context = await browser.newContext(
    options.userAgent ? { userAgent: options.userAgent } : {},
  );
  const page = await context.newPage();
  if (options.windowLabel !== undefined) {
    await page.addInitScript({
      content: fakeBridgeScript({ windowLabel: options.windowLabel, answers: options.answers }),
    });
  }
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => {
    // The browser asks for /favicon.ico on its own; the pages carry no icon of their own yet.
    const url = message.location().url;
    if (message.type() === "error" && !url.endsWith("/favicon.ico"))
      errors.push(`${message.text()} ${url}`);
  });
  await page.goto(url);
  type Control = { calls: FakeCall[]; emit(event: string, payload: unknown): void };
  const control = () => (window as unknown as { __ORVANE_FAKE__: Control }).__ORVANE_FAKE__;
  const calls = () => page.evaluate(`(${control.toString()})().calls`) as Promise<FakeCall[]>;
  return {
    page,
    context,
    errors,
    calls,
    commands: async () =>
      (await calls()).filter((c) => c.command !== "listen").map((c) => c.command),
    emit: (event, payload) =>
      page.evaluate(
        ([e, p]) =>
          (window as unknown as { __ORVANE_FAKE__: Control }).__ORVANE_FAKE__.emit(e as string, p),
        [event, payload] as const,
      ),
    close: () => context.close(),
  };
}
