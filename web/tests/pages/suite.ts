// One page suite's set-up: the exported pages served once, one Chromium for the file, and every
// page a test opened closed after it — with no page allowed to have thrown or logged an error,
// whatever the test looked at.

import { fileURLToPath } from "node:url";
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, expect } from "vitest";
import { launchBrowser, openPage, type PageOptions, type TestPage } from "./browser";
import { serveStatic, type StaticServer } from "./serve";

export interface PageSuite {
  /** Opens `path` of the export (such as "/index.html") with the fake bridge; closed after the test. */
  open(path: string, options?: PageOptions): Promise<TestPage>;
}

export function pageSuite(): PageSuite {
  let server: StaticServer | undefined;
  let browser: Browser | undefined;
  let thisTest: TestPage[] = [];

  beforeAll(async () => {
    server = await serveStatic(fileURLToPath(new URL("../../out", import.meta.url)));
    browser = await launchBrowser();
  });

  afterEach(async () => {
    const pages = thisTest;
    thisTest = [];
    await Promise.all(pages.map((p) => p.close()));
    expect(pages.flatMap((p) => p.errors)).toEqual([]);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.close();
  });

  return {
    async open(path, options = {}) {
      const page = await openPage(browser!, `${server!.origin}${path}`, options);
      thisTest.push(page);
      return page;
    },
  };
}
