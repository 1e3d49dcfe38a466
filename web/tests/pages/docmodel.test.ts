import { fileURLToPath } from "node:url";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { launchBrowser, openPage } from "./browser";
import { serveStatic, type StaticServer } from "./serve";

let server: StaticServer;
let browser: Browser;

beforeAll(async () => {
  server = await serveStatic(fileURLToPath(new URL("../../out", import.meta.url)));
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

type Hook = {
  load(): Promise<{
    toHtml(markdown: string, options?: { breaks?: boolean }): Promise<string>;
    fromMarkdown(markdown: string): { blocks: unknown[] };
    buildDocTree(records: unknown[], sort: boolean): { files: { id: string }[] };
    normalize(
      text: string,
      options?: { fromHtml?: boolean },
    ): Promise<{ markdown: string; findings: { message: string }[] }>;
  }>;
  state(): string;
};

it("loads the document model on first use, renders in a module worker and sorts with the page's locale", async () => {
  const p = await openPage(browser, `${server.origin}/index.html`, {
    windowLabel: "main",
    answers: { take_opened_file: { value: null } },
  });
  try {
    await p.page.waitForFunction(() => "__ORVANE_DOCMODEL__" in window);
    const scripts = () =>
      p.page.evaluate(() =>
        performance
          .getEntriesByType("resource")
          .map((e) => e.name)
          .filter((n) => n.endsWith(".js")),
      );
    const before = await scripts();
    await expect(
      p.page.evaluate(() =>
        (window as unknown as { __ORVANE_DOCMODEL__: Hook }).__ORVANE_DOCMODEL__.state(),
      ),
    ).resolves.toBe("idle");

    const result = await p.page.evaluate(async () => {
      const hook = (window as unknown as { __ORVANE_DOCMODEL__: Hook }).__ORVANE_DOCMODEL__;
      const model = await hook.load();
      const html = await model.toHtml(
        "[x](javascript:alert(1)) [y](/ok)\n\n<script>window.ran = 1</script>\na\nb",
        { breaks: true },
      );
      const tree = model.buildDocTree(
        ["fr:r/b.md", "fr:r/Ä.md", "fr:r/a.md", "fr:r/z.md"].map((id) => ({
          id,
          title: id,
          markdown: "",
          createdAt: 0,
          updatedAt: 0,
          rev: 1,
        })),
        true,
      );
      const pasted = await model.normalize(
        '<h3>T</h3><img src="/never.png" onerror="window.ran = 1"><script>window.ran = 1</script>',
        { fromHtml: true },
      );
      return {
        html,
        pasted,
        state: hook.state(),
        blocks: model.fromMarkdown("# t\n\n- a").blocks.length,
        files: tree.files.map((f) => f.id),
        ran: "ran" in window,
      };
    });
    expect(result.state).toBe("loaded");
    expect(result.html).toBe('<p><a>x</a> <a href="/ok">y</a></p>\n<p>a<br>\nb</p>');
    expect(result.pasted.markdown).toBe("# T\n\n![](/never.png)\n");
    expect(result.pasted.findings.map((f) => f.message)).toContain(
      "Converted HTML clipboard to Markdown.",
    );
    expect(result.ran).toBe(false);
    expect(result.blocks).toBe(2);
    expect(result.files).toEqual(["fr:r/a.md", "fr:r/Ä.md", "fr:r/b.md", "fr:r/z.md"]);

    const after = await scripts();
    // Pasted HTML was read as a tree: its image was never fetched.
    const resources = await p.page.evaluate(() =>
      performance.getEntriesByType("resource").map((e) => e.name),
    );
    expect(resources.some((name) => name.includes("never.png"))).toBe(false);
    const fetched = after.filter((name) => !before.includes(name));
    expect(fetched.length).toBeGreaterThan(0); // the model's chunk came only now
    // The pipeline ran in a module worker: its script was fetched as a resource of its own.
    expect(p.page.workers().length).toBeGreaterThan(0);
    expect(p.errors).toEqual([]);
  } finally {
    await p.close();
  }
});
