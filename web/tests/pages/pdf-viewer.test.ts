import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, openPage, type PageOptions, type TestPage } from "./browser";
import { buildHarness, kHarnessOut } from "./harness/build";
import {
  cjkCMapPdf,
  jpxPdf,
  kJpxColour,
  malformedTreePdf,
  manyPagesPdf,
  standardFontPdf,
} from "./pdf/fixtures";
import { serveStatic, type StaticServer } from "./serve";

let server: StaticServer;
let browser: Browser;
let thisTest: TestPage[] = [];
const shots = join(kHarnessOut, "shots");

beforeAll(async () => {
  const harness = await buildHarness();
  server = await serveStatic(fileURLToPath(new URL("../../out", import.meta.url)), harness);
  browser = await launchBrowser();
  mkdirSync(shots, { recursive: true });
}, 120_000);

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

const kVault = "/home/ada/notes";

interface Opened extends TestPage {
  requests: { url: string; status: number }[];
}

/** The harness page with the fake bridge answering the PDF's bytes and its ink file. */
async function openPdf(
  bytes: Buffer,
  ink: PageOptions["answers"] extends infer A
    ? A extends Record<string, infer V>
      ? V
      : never
    : never = { error: "read failed: No such file or directory (os error 2)" },
  path = "Papers/doc.pdf",
  /**
   * With a stopped clock the page's time moves only as the test moves it: the viewer is opened
   * with the clock stopped, moved on in small steps until the viewer is there, and left stopped.
   * With a held clock the page's time runs as usual until the test holds it (`holdBar`).
   */
  clock: "real" | "stopped" | "held" = "real",
): Promise<Opened> {
  const p = await openPage(browser, `${server.origin}/harness/viewer.html`, {
    windowLabel: "main",
    answers: {
      vault_read_bytes: { bytes: [...bytes] },
      vault_read: ink,
      vault_write: { value: 1 },
    },
  });
  thisTest.push(p);
  const requests: Opened["requests"] = [];
  p.context.on(
    "response",
    (response) => void requests.push({ url: response.url(), status: response.status() }),
  );
  await p.page.setViewportSize({ width: 1100, height: 720 });
  await p.page.waitForSelector("body[data-ready]", { state: "attached" });
  if (clock === "held") await p.page.clock.install();
  if (clock !== "stopped") {
    await p.page.evaluate(
      ([vault, file]) => (window as unknown as Harness).pdfHarness.open(vault!, file!),
      [kVault, path],
    );
    return Object.assign(p, { requests });
  }
  await p.page.clock.install();
  await p.page.clock.pauseAt(Date.now() + 1_000);
  await p.page.evaluate(
    ([vault, file]) => void (window as unknown as Harness).pdfHarness.open(vault!, file!),
    [kVault, path],
  );
  // The opening waits on the worker in real time and on the page's timers in its own: both
  // move until the viewer's bar is there, which is where the viewer's own timers start.
  const deadline = Date.now() + 15_000;
  while ((await p.page.locator("header").count()) === 0) {
    if (Date.now() > deadline) throw new Error("timed out waiting for the viewer to open");
    await p.page.clock.runFor(10);
  }
  return Object.assign(p, { requests });
}

type Harness = { pdfHarness: { open(vault: string, path: string): Promise<void> } };

/**
 * Stops the page's clock of a viewer opened with a held clock and shows the bar as a user does,
 * by moving the pointer over the pages: the bar hides a while after the last activity, and a
 * first draw on a busy machine can take longer than that. With the clock stopped, the bar then
 * stays until the test lets the clock run again (`page.clock.resume()`).
 */
async function holdBar(page: Page) {
  // The held clock runs with the real one; it stops a little ahead of it (the page's timers due
  // by then run, as if the page had sat idle), far enough that a slow round trip to the page
  // cannot find that moment already past.
  await page.clock.pauseAt(Date.now() + 10_000);
  const box = (await page.locator("[data-testid=pdf-pages]").boundingBox())!;
  const bar = page.locator("header");
  for (const dx of [0.5, 0.6]) {
    if ((await bar.getAttribute("data-chrome")) === "true") break;
    await page.mouse.move(box.x + box.width * dx, box.y + box.height * 0.5);
  }
  await expect.poll(() => bar.getAttribute("data-chrome")).toBe("true");
}

const firstPageDrawn = (page: Page) =>
  page.waitForSelector('[data-page="1"][data-rendered] canvas', {
    state: "attached",
    timeout: 60_000,
  });

/** Counts the pixels of a page's canvas (the page or its ink) that are not white or clear. */
async function inkedPixels(page: Page, pageNumber: number, layer: 0 | 1 = 0) {
  return page.evaluate(
    ([n, index]) => {
      const canvas = document.querySelectorAll<HTMLCanvasElement>(`[data-page="${n}"] canvas`)[
        index
      ]!;
      const data = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
      let count = 0;
      for (let i = 0; i < data.length; i += 4) {
        const clear = data[i + 3]! < 10;
        const white = data[i]! > 245 && data[i + 1]! > 245 && data[i + 2]! > 245;
        if (!clear && !white) count++;
      }
      return { count, total: data.length / 4 };
    },
    [pageNumber, layer] as const,
  );
}

async function pixelAt(page: Page, fx: number, fy: number) {
  return page.evaluate(
    ([x, y]) => {
      const canvas = document.querySelector<HTMLCanvasElement>('[data-page="1"] canvas')!;
      return Array.from(
        canvas
          .getContext("2d")!
          .getImageData(Math.floor(canvas.width * x!), Math.floor(canvas.height * y!), 1, 1).data,
      );
    },
    [fx, fy],
  );
}

const writes = async (p: TestPage) =>
  (await p.calls())
    .filter((c) => c.command === "vault_write")
    .map(
      (c) =>
        c.args as { vault: string; path: string; markdown: string; expectedMtime: number | null },
    );

describe("the fixtures render", () => {
  it.each([
    ["an unembedded standard font", standardFontPdf, "/pdfjs/standard_fonts/FoxitDingbats.pfb"],
    ["a predefined CJK character map", cjkCMapPdf, "/pdfjs/cmaps/UniJIS-UCS2-H.bcmap"],
    ["a JPEG 2000 image", jpxPdf, "/pdfjs/wasm/openjpeg.wasm"],
  ])("%s", async (name, make, asset) => {
    const p = await openPdf(make());
    await firstPageDrawn(p.page);
    const { count, total } = await inkedPixels(p.page, 1);
    expect(count).toBeGreaterThan(total * 0.001);
    expect(p.requests.filter((r) => r.url.includes(asset)).map((r) => r.status)).toContain(200);
    await p.page.screenshot({ path: join(shots, `fixture-${name.replace(/\W+/g, "-")}.png`) });
  });

  it("draws the JPEG 2000 image in its own colour", async () => {
    const p = await openPdf(jpxPdf());
    await firstPageDrawn(p.page);
    const [r, g, b] = await pixelAt(p.page, 0.5, 0.5);
    for (const [got, want] of [
      [r, kJpxColour[0]],
      [g, kJpxColour[1]],
      [b, kJpxColour[2]],
    ] as const)
      expect(Math.abs(got! - want)).toBeLessThan(12);
  });

  it("shows the open error for bytes that are not a PDF", async () => {
    const p = await openPdf(Buffer.from("this is not a pdf at all"));
    const alert = p.page.getByRole("alert");
    await alert.waitFor();
    expect(await alert.textContent()).toMatch(/^Couldn\u2019t open this PDF \u2014 \S/);
  });

  it.each(["loop", "middle-loop", "empty-loop", "no-pages"] as const)(
    "a page tree that does not hold together (%s) shows the open error",
    async (kind) => {
      const p = await openPdf(malformedTreePdf(kind));
      const alert = p.page.getByRole("alert");
      await alert.waitFor({ timeout: 60_000 });
      expect(await alert.textContent()).toMatch(/^Couldn\u2019t open this PDF \u2014 \S/);
      expect(await p.page.locator("[data-page]").count()).toBe(0);
      await p.page.screenshot({ path: join(shots, `malformed-tree-${kind}.png`) });
    },
  );

  it("words a failed read through the user-error message and shows no viewer", async () => {
    const p = await openPage(browser, `${server.origin}/harness/viewer.html`, {
      windowLabel: "main",
      answers: { vault_read_bytes: { error: "read failed: Is a directory (os error 21)" } },
    });
    thisTest.push(p);
    await p.page.waitForSelector("body[data-ready]", { state: "attached" });
    await p.page.evaluate(() => (window as unknown as Harness).pdfHarness.open("/v", "a.pdf"));
    await expect(p.page.evaluate(() => document.body.dataset.error)).resolves.toBe(
      "Couldn't open the PDF — something went wrong. Try again.",
    );
    expect(await p.page.locator("section").count()).toBe(0);
  });
});

describe("pages and the bar", () => {
  it("one page shows no pill; the bar carries its titles", async () => {
    const p = await openPdf(standardFontPdf(), undefined, undefined, "held");
    await firstPageDrawn(p.page);
    await holdBar(p.page);
    expect(await p.page.locator("[aria-live=polite]").count()).toBe(0);
    const titles = await p.page
      .locator("header button")
      .evaluateAll((buttons) => buttons.map((b) => b.getAttribute("title")));
    expect(titles).toEqual([
      "Exit full screen (Esc)",
      "Zoom out (−)",
      "Reset zoom (0)",
      "Zoom in (+)",
      "Fit page",
      "Annotate with pencil",
      "Show tabs",
    ]);
    await expect(
      p.page.evaluate(() => document.documentElement.classList.contains("pdf-full")),
    ).resolves.toBe(true);
    await p.page.getByTitle("Show tabs").click();
    await p.page.getByTitle("Fit page").click();
    await p.page.clock.resume();
    const after = await p.page
      .locator("header button")
      .evaluateAll((buttons) => buttons.map((b) => b.getAttribute("title")));
    expect(after).toEqual([
      "Close",
      "Zoom out (−)",
      "Reset zoom (0)",
      "Zoom in (+)",
      "Fit width",
      "Annotate with pencil",
      "Full screen",
    ]);
    await expect(
      p.page.evaluate(() => [
        localStorage.getItem("orvane4.pdf.immersive"),
        document.documentElement.classList.contains("pdf-full"),
      ]),
    ).resolves.toEqual(["0", false]);
    await p.page.keyboard.press("-");
    await p.page.keyboard.press("-");
    expect(await p.page.getByTitle("Reset zoom (0)").textContent()).toBe("60%");
    await p.page.screenshot({ path: join(shots, "bar-not-immersive.png") });
  });

  it("the bars hide 2.6 s after the last activity, not while drawing, and a key brings them back", async () => {
    // The page's clock stands still from before the viewer opens and moves only as the test
    // moves it, so a slow machine neither hides the bars early nor lets them stay late.
    const p = await openPdf(standardFontPdf(), undefined, undefined, "stopped");
    const bar = p.page.locator("header");
    expect(await bar.getAttribute("data-chrome")).toBe("true");
    // The wait counts from the last activity, not from when the viewer opened.
    await p.page.clock.runFor(1_000);
    await bar.hover();
    await expect.poll(() => bar.getAttribute("data-chrome")).toBe("true");
    await p.page.clock.runFor(2_500);
    expect(await bar.getAttribute("data-chrome")).toBe("true");
    await p.page.clock.runFor(200);
    await expect.poll(() => bar.getAttribute("data-chrome")).toBe("false");
    await p.page.keyboard.press("=");
    await expect.poll(() => bar.getAttribute("data-chrome")).toBe("true");
    expect(await p.page.getByTitle("Reset zoom (0)").textContent()).toBe("120%");
    await p.page.getByTitle("Annotate with pencil").click();
    await p.page.clock.runFor(3_000);
    expect(await bar.getAttribute("data-chrome")).toBe("true");
  });

  it("a 300-page file keeps a bounded number of canvases while scrolling, and shows the current page", async () => {
    const p = await openPdf(manyPagesPdf(300));
    await firstPageDrawn(p.page);
    expect(await p.page.locator("[aria-live=polite]").textContent()).toBe("1 / 300");
    const counts: number[] = [];
    for (const fraction of [0.25, 0.5, 0.75, 1]) {
      await p.page.evaluate((f) => {
        const scroller = document.querySelector<HTMLElement>("[data-testid=pdf-pages]")!;
        scroller.scrollTop = f * (scroller.scrollHeight - scroller.clientHeight);
      }, fraction);
      await p.page.waitForTimeout(400);
      counts.push(await p.page.locator("canvas").count());
    }
    // One and a half screens above and below the visible one: a handful of pages, two canvases each.
    for (const count of counts) {
      expect(count).toBeGreaterThan(0);
      expect(count).toBeLessThanOrEqual(16);
    }
    await p.page.waitForSelector('[data-page="300"][data-rendered]', { state: "attached" });
    expect(await p.page.locator("[aria-live=polite]").textContent()).toBe("300 / 300");
  });

  it("lays out again 180 ms after the width changes", async () => {
    const p = await openPdf(manyPagesPdf(2));
    await firstPageDrawn(p.page);
    const width = () =>
      p.page.locator('[data-page="1"]').evaluate((box) => (box as HTMLElement).offsetWidth);
    const before = await width();
    // The page's clock moves only as the test moves it: the relayout's wait is read exactly,
    // however slow the machine.
    await p.page.clock.install();
    await p.page.clock.pauseAt(Date.now() + 1_000);
    // A second observer on the pages' scroller, made after the viewer's, is told of the new
    // width in the same step right after it: once it has, the viewer's wait has begun.
    await p.page.evaluate(() => {
      const scroller = document.querySelector<HTMLElement>("[data-testid=pdf-pages]")!;
      const first = scroller.clientWidth;
      new ResizeObserver(() => {
        if (scroller.clientWidth !== first) scroller.dataset.seenResize = "1";
      }).observe(scroller);
    });
    await p.page.setViewportSize({ width: 800, height: 720 });
    await p.page.waitForSelector("[data-testid=pdf-pages][data-seen-resize]", {
      state: "attached",
    });
    // 170 ms after the resize the pages still have their old width; by 190 ms they have the new.
    await p.page.clock.runFor(170);
    expect(await width()).toBe(before);
    await p.page.clock.runFor(20);
    await expect.poll(width).toBeLessThan(before - 200);
    await p.page.clock.resume();
    await p.page.waitForSelector('[data-page="1"][data-rendered] canvas', { state: "attached" });
  });

  it("a document opened over another replaces it and leaves one worker", async () => {
    const p = await openPdf(manyPagesPdf(40));
    await expect.poll(() => p.page.workers().length).toBe(1);
    await p.page.evaluate(
      (vault) => (window as unknown as Harness).pdfHarness.open(vault, "Papers/doc.pdf"),
      kVault,
    );
    await firstPageDrawn(p.page);
    await p.page.waitForTimeout(300);
    expect(p.page.workers().length).toBe(1);
    expect(await p.page.locator("section").count()).toBe(1);
  });

  it("closing ends the worker and removes the full-screen class", async () => {
    const p = await openPdf(manyPagesPdf(3), undefined, undefined, "held");
    await firstPageDrawn(p.page);
    expect(p.page.workers().length).toBe(1);
    await holdBar(p.page);
    await p.page.getByTitle("Exit full screen (Esc)").click();
    await p.page.getByTitle("Close").click();
    await p.page.clock.resume();
    await p.page.waitForSelector("body[data-closed]", { state: "attached" });
    await expect.poll(() => p.page.workers().length).toBe(0);
    await expect(p.page.evaluate(() => document.documentElement.className)).resolves.toBe("");
  });
});

/** Drags the mouse across page 1 from and to fractions of its box. */
async function drawOnFirstPage(page: Page, from: [number, number], to: [number, number]) {
  const box = (await page.locator('[data-page="1"]').boundingBox())!;
  const at = ([x, y]: [number, number]) => [box.x + box.width * x, box.y + box.height * y] as const;
  await page.mouse.move(...at(from));
  await page.mouse.down();
  for (let i = 1; i <= 8; i++)
    await page.mouse.move(
      ...at([from[0] + ((to[0] - from[0]) * i) / 8, from[1] + ((to[1] - from[1]) * i) / 8]),
    );
  await page.mouse.up();
}

describe("ink", () => {
  it("saves a stroke 600 ms after it is drawn, as the whole list with no conflict test", async () => {
    const p = await openPdf(standardFontPdf(), undefined, undefined, "held");
    await firstPageDrawn(p.page);
    await holdBar(p.page);
    await p.page.getByTitle("Annotate with pencil").click();
    await p.page.clock.resume();
    const titles = await p.page
      .locator("[data-ink-bar] button")
      .evaluateAll((buttons) => buttons.map((b) => b.getAttribute("aria-label")));
    expect(titles).toEqual([
      "Pen",
      "Highlighter",
      "Eraser",
      "Colour #2B2B2B",
      "Colour #2563EB",
      "Colour #DC2626",
      "Colour #16A34A",
      "Undo",
      "Done annotating",
    ]);
    await p.page.getByLabel("Colour #DC2626").click();
    await drawOnFirstPage(p.page, [0.2, 0.2], [0.6, 0.4]);
    const drawn = Date.now();
    expect(await writes(p)).toEqual([]);
    await expect.poll(() => writes(p)).toHaveLength(1);
    expect(Date.now() - drawn).toBeGreaterThanOrEqual(550);
    const [write] = await writes(p);
    expect(write).toMatchObject({
      vault: kVault,
      path: ".orvane4/ink/Papers__doc.pdf.json",
      expectedMtime: null,
    });
    const strokes = JSON.parse(write!.markdown);
    expect(strokes).toHaveLength(1);
    expect(strokes[0]).toMatchObject({ page: 1, color: "#DC2626", width: 3.2, alpha: 1 });
    expect(strokes[0].pts.length).toBeGreaterThanOrEqual(9);
    expect(strokes[0].pts[0].x).toBeCloseTo(0.2, 1);
    expect(strokes[0].pts.every((pt: { p: number }) => pt.p === 1)).toBe(true);
    expect((await inkedPixels(p.page, 1, 1)).count).toBeGreaterThan(50);
    await p.page.screenshot({ path: join(shots, "ink-drawn.png") });

    // The eraser takes it back off, and that is saved too.
    await p.page.getByTitle("Eraser").click();
    const box = (await p.page.locator('[data-page="1"]').boundingBox())!;
    await p.page.mouse.click(box.x + box.width * 0.2, box.y + box.height * 0.2);
    await expect
      .poll(async () => (await writes(p)).map((w) => w.markdown))
      .toEqual([write!.markdown, "[]"]);
    expect((await inkedPixels(p.page, 1, 1)).count).toBe(0);
  });

  it.each([
    ["a pen pressing lightly", 0.1, 0.3],
    ["a pen reporting no pressure", 0, 1],
  ])("%s (force %s) draws with width factor %s", async (_name, force, p) => {
    const page = await openPdf(standardFontPdf(), undefined, undefined, "held");
    await firstPageDrawn(page.page);
    await holdBar(page.page);
    await page.page.getByTitle("Annotate with pencil").click();
    await page.page.clock.resume();
    const box = (await page.page.locator('[data-page="1"]').boundingBox())!;
    const cdp = await page.context.newCDPSession(page.page);
    const pen = (type: string, fx: number) =>
      cdp.send("Input.dispatchMouseEvent", {
        type,
        x: box.x + box.width * fx,
        y: box.y + box.height * 0.25,
        button: "left",
        buttons: type === "mouseReleased" ? 0 : 1,
        clickCount: 1,
        pointerType: "pen",
        force,
      } as never);
    await pen("mousePressed", 0.2);
    for (const fx of [0.3, 0.4, 0.5]) await pen("mouseMoved", fx);
    await pen("mouseReleased", 0.5);
    await page.page.getByTitle("Done annotating").first().click();
    await page.page.keyboard.press("Escape");
    await page.page.keyboard.press("Escape");
    await expect.poll(() => writes(page)).toHaveLength(1);
    const [stroke] = JSON.parse((await writes(page))[0]!.markdown);
    expect(stroke.pts.length).toBeGreaterThanOrEqual(2);
    for (const pt of stroke.pts) expect(pt.p).toBeCloseTo(p, 5);
  });

  it("Escape stops drawing, leaves full screen and closes; a stroke drawn just before is saved at once", async () => {
    const p = await openPdf(standardFontPdf(), undefined, undefined, "held");
    await firstPageDrawn(p.page);
    await holdBar(p.page);
    await p.page.getByTitle("Annotate with pencil").click();
    await p.page.clock.resume();
    await drawOnFirstPage(p.page, [0.3, 0.3], [0.7, 0.3]);
    await p.page.keyboard.press("Escape");
    expect(await p.page.getByTitle("Annotate with pencil").count()).toBe(1);
    await p.page.keyboard.press("Escape");
    expect(await p.page.getByTitle("Full screen").count()).toBe(1);
    const closing = Date.now();
    await p.page.keyboard.press("Escape");
    await p.page.waitForSelector("body[data-closed]", { state: "attached" });
    await expect.poll(() => writes(p)).toHaveLength(1);
    expect(Date.now() - closing).toBeLessThan(550);
    expect(JSON.parse((await writes(p))[0]!.markdown)).toHaveLength(1);
  });

  it("reopening shows the stored strokes, and a list that is not a list shows none", async () => {
    const stroke = {
      page: 1,
      color: "#2563EB",
      width: 22,
      alpha: 0.28,
      pts: [
        { x: 0.1, y: 0.1, p: 1 },
        { x: 0.9, y: 0.9, p: 1 },
      ],
    };
    const withInk = await openPdf(standardFontPdf(), {
      value: { path: "x", markdown: JSON.stringify([stroke]), modified: 1 },
    });
    await firstPageDrawn(withInk.page);
    await expect
      .poll(async () => (await inkedPixels(withInk.page, 1, 1)).count)
      .toBeGreaterThan(1000);
    await withInk.page.screenshot({ path: join(shots, "ink-reopened.png") });

    const junk = await openPdf(
      standardFontPdf(),
      { value: { path: "x", markdown: "{}", modified: 1 } },
      undefined,
      "held",
    );
    await firstPageDrawn(junk.page);
    await holdBar(junk.page);
    await junk.page.getByTitle("Annotate with pencil").click();
    await junk.page.clock.resume();
    expect(await junk.page.getByTitle("Undo").isDisabled()).toBe(true);
    expect((await inkedPixels(junk.page, 1, 1)).count).toBe(0);
  });
});
