import type { Browser } from "playwright-core";
import { launchBrowser } from "./browser";
import { playwrightDriver } from "./blocks/driver";
import { diagramLayoutScenario } from "./diagram-layout";

diagramLayoutScenario("chromium", async () => {
  const browser: Browser = await launchBrowser();
  return { open: playwrightDriver(browser), close: () => browser.close() };
});
