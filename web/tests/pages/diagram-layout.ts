// The editor's label sanitizer is the first wall against a diagram that loads; the harness page
// opens it on purpose, so only the layout document's own policy stands between the labels and
// a loopback server that counts requests. Run in Chromium and in WebKit.

import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { EngineDriver } from "./blocks/driver";
import { buildHarness } from "./harness/build";
import { loadingLabels } from "./live-preview/fixtures";
import { serveStatic, type StaticServer } from "./serve";

export function diagramLayoutScenario(
  engine: string,
  setUp: () => Promise<{ open: () => Promise<EngineDriver>; close: () => Promise<void> }>,
) {
  let server: StaticServer;
  let counter: Server;
  let engines: { open: () => Promise<EngineDriver>; close: () => Promise<void> };
  let origin = "";
  const requests: string[] = [];

  beforeAll(async () => {
    const harness = await buildHarness();
    server = await serveStatic(fileURLToPath(new URL("../../out", import.meta.url)), harness);
    engines = await setUp();
    counter = createServer((request, response) => {
      requests.push(request.url ?? "");
      response.writeHead(404).end();
    });
    await new Promise<void>((resolve) => counter.listen(0, "127.0.0.1", resolve));
    origin = `http://127.0.0.1:${(counter.address() as AddressInfo).port}`;
  }, 180_000);

  afterAll(async () => {
    await engines?.close();
    await server?.close();
    if (counter) await new Promise<void>((resolve) => counter.close(() => resolve()));
  });

  describe(`a diagram's layout document (${engine})`, () => {
    it("loads nothing a label names even when the label sanitizer lets it through, and the labels still draw", async () => {
      const page = await engines.open();
      try {
        await page.goto(`${server.origin}/harness/diagram.html`);
        await page.evaluate(
          (source) => window.drawWithOpenLabels(source),
          loadingLabels(origin).join("\n"),
        );
        await page.waitFor("#drawn", undefined, 30_000);
        const drawing = await page.evaluate(() => window.drawing ?? "", null);
        // The opened sanitizer did let the loading markup into the drawing ...
        expect(drawing).toContain(`src="${origin}/label.png"`);
        expect(drawing).toContain(`${origin}/label-style.png`);
        // ... which was laid out with its labels ...
        const labels = await page.evaluate((markup) => {
          const doc = new DOMParser().parseFromString(`<body>${markup}</body>`, "text/html");
          return Array.from(doc.querySelectorAll(".nodeLabel")).map((n) => n.textContent?.trim());
        }, drawing);
        expect(labels).toEqual(expect.arrayContaining(["label", "picture", "styled"]));
        // ... and nothing reached the server (a request started during the layout has had time
        // to arrive), nor is the layout left in the page.
        await new Promise((resolve) => setTimeout(resolve, 500));
        expect(requests).toEqual([]);
        expect(
          await page.evaluate(
            () => document.querySelectorAll(".cm-lp-diagram-layout").length,
            null,
          ),
        ).toBe(0);
        expect(await page.errors()).toEqual([]);
      } finally {
        await page.close();
      }
    });
  });
}
