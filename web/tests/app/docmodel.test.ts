import { mkdtempSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { buildBenchNote } from "../../src/docmodel/testing/bench-note";
import {
  kRepoRoot,
  startApp,
  type RunningApp,
  clickWhenUsable,
  waitFor,
  whenShown,
} from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

type Hooked = Window & { __ORVANE_DOCMODEL__: { load(): Promise<unknown>; state(): string } };

describe("the document model in the real application", () => {
  it("loads on first use, renders a large note off the page's thread, and names a note before a split emoji", async () => {
    app = await startApp();
    const { browser } = app;

    // Nothing on screen has asked for the model yet.
    expect(
      await browser.execute(() => (window as unknown as Hooked).__ORVANE_DOCMODEL__.state()),
    ).toBe("idle");

    // The 1 MB note goes to toHtml; while it is rendered the window still answers a click.
    const note = buildBenchNote(join(kRepoRoot, "web"));
    await browser.execute((text: string) => {
      const page = window as unknown as Hooked & {
        __render?: { done: boolean; html?: number; error?: string };
      };
      const render: { done: boolean; html?: number; error?: string } = { done: false };
      page.__render = render;
      void page.__ORVANE_DOCMODEL__.load().then((model) =>
        (model as { toHtml(markdown: string): Promise<string> }).toHtml(text).then(
          (html) => Object.assign(render, { done: true, html: html.length }),
          (error: unknown) => Object.assign(render, { done: true, error: String(error) }),
        ),
      );
    }, note);
    await waitFor(
      "the document model loaded",
      async () =>
        (await browser.execute(() => (window as unknown as Hooked).__ORVANE_DOCMODEL__.state())) ===
        "loaded",
    );
    await clickWhenUsable(
      browser,
      "nav[aria-label='Note roots'] button[aria-haspopup='menu']",
      "nav[aria-label='Note roots'] button[aria-haspopup='menu']",
    );
    const item = await browser.$("//*[@role='menuitem' and normalize-space()='Add folder…']");
    await whenShown(
      browser,
      "//*[@role='menuitem' and normalize-space()='Add folder…']",
      () => item,
    );
    const whileClicked = await browser.execute(
      () => (window as unknown as { __render: { done: boolean } }).__render.done,
    );
    expect(whileClicked).toBe(false);
    await app.screenshot("docmodel-click-during-render");
    // Longer than the pipeline's own bound of 30 s, so its answer (or its time-out) is read.
    await waitFor(
      "the large note's render off the page's thread",
      () =>
        browser.execute(() => (window as unknown as { __render: { done: boolean } }).__render.done),
      60_000,
    );
    const render = await browser.execute(
      () => (window as unknown as { __render: { html?: number; error?: string } }).__render,
    );
    expect(render.error).toBeUndefined();
    expect(render.html).toBeGreaterThan(note.length / 2);

    // A first line whose 80th UTF-16 unit is the second half of an emoji: the title, and so the
    // note's file name, ends before the emoji instead of on half of it.
    const vault = mkdtempSync(join(tmpdir(), "orvane-titles-"));
    const firstLine = "a".repeat(79) + "\u{1F642} and more";
    const created = await browser.executeAsync(
      (folder: string, line: string, done: (result: unknown) => void) => {
        const page = window as unknown as Hooked & {
          __ORVANE__: { invoke(name: string, args: unknown): Promise<unknown> };
        };
        void page.__ORVANE_DOCMODEL__
          .load()
          .then((model) => (model as { deriveTitle(text: string): string }).deriveTitle(line))
          .then((title) =>
            page.__ORVANE__
              .invoke("vault_new", { vault: folder, suggestedTitle: title })
              .then((name) => done({ title, name })),
          )
          .catch((error: unknown) => done({ error: String(error) }));
      },
      vault,
      firstLine,
    );
    expect(created).toEqual({ title: "a".repeat(79), name: "a".repeat(79) + ".md" });
    expect(readdirSync(vault)).toEqual(["a".repeat(79) + ".md"]);
  });
});
