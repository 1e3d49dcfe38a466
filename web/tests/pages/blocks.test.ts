// The block editor's browser scenarios in Chromium; blocks.webkit.ts runs them in WebKit.

import type { Browser } from "playwright-core";
import { afterAll, beforeAll } from "vitest";
import { launchBrowser } from "./browser";
import { playwrightDriver } from "./blocks/driver";
import { blockScenarios } from "./blocks/scenarios";

let browser: Browser | undefined;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

blockScenarios("chromium", () => playwrightDriver(browser!)());
