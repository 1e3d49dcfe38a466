import { randomUUID } from "node:crypto";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  realpathSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { cjkCMapPdf, jpxPdf, standardFontPdf } from "../pages/pdf/fixtures";
import {
  startApp,
  until,
  type Browser,
  type RunningApp,
  whenPresent,
  clickWhenUsable,
  kUserWaitMs,
} from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

type Bridge = { __ORVANE__: { invoke(name: string, args: unknown): Promise<unknown> } };

/** Hands the file to a new main window, as the shell does for a file opened from outside. */
async function openInNewWindow(browser: Browser, path: string): Promise<string> {
  const before = await browser.getWindowHandles();
  await browser.execute(
    (file: string) =>
      void (window as unknown as Bridge).__ORVANE__.invoke("open_in_new_window", { path: file }),
    path,
  );
  const handle = await until("the new window", kUserWaitMs, async () =>
    (await browser.getWindowHandles()).find((h) => !before.includes(h)),
  );
  await browser.switchToWindow(handle);
  return handle;
}

async function firstPageDrawn(browser: Browser): Promise<void> {
  await until(
    "page 1 drawn",
    kUserWaitMs,
    async () =>
      (await browser.execute(
        () => document.querySelector('[data-page="1"][data-rendered] canvas') !== null,
      )) || undefined,
  );
}

/** Pixels of page 1's canvas (0: the page, 1: its ink) that are neither white nor clear. */
async function inkedPixels(
  browser: Browser,
  layer: 0 | 1,
): Promise<{ count: number; total: number }> {
  return browser.execute((index: number) => {
    const canvas = document.querySelectorAll<HTMLCanvasElement>('[data-page="1"] canvas')[index]!;
    const data = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 0; i < data.length; i += 4) {
      const clear = data[i + 3]! < 10;
      const white = data[i]! > 245 && data[i + 1]! > 245 && data[i + 2]! > 245;
      if (!clear && !white) count++;
    }
    return { count, total: data.length / 4 };
  }, layer);
}

/** A mouse stroke across the visible part of page 1, from and to fractions of that part. */
async function drawOnFirstPage(
  browser: Browser,
  from: [number, number],
  to: [number, number],
): Promise<void> {
  const box = await browser.execute(() => {
    const rect = document.querySelector('[data-page="1"]')!.getBoundingClientRect();
    const top = Math.max(rect.top, 0);
    const bottom = Math.min(rect.bottom, window.innerHeight);
    return { x: rect.left, y: top, width: rect.width, height: bottom - top };
  });
  const at = ([fx, fy]: [number, number]) => ({
    x: Math.round(box.x + box.width * fx),
    y: Math.round(box.y + box.height * fy),
    origin: "viewport" as const,
  });
  const steps = 8;
  let action = browser
    .action("pointer", { parameters: { pointerType: "mouse" } })
    .move(at(from))
    .down();
  for (let i = 1; i <= steps; i++) {
    const f: [number, number] = [
      from[0] + ((to[0] - from[0]) * i) / steps,
      from[1] + ((to[1] - from[1]) * i) / steps,
    ];
    action = action.move({ ...at(f), duration: 20 });
  }
  await action.up().perform();
}

/**
 * Clicks a button of the viewer's bar as a person does when the bar has hidden itself: the
 * pointer moves over the pages (which shows the bar), rests on the button, then presses it, all
 * in one action, so no slow round trip lets the bar hide again in between.
 */
async function clickBarButton(browser: Browser, title: string): Promise<void> {
  const at = await browser.execute((wanted: string) => {
    const button = document.querySelector<HTMLElement>(`header button[title="${wanted}"]`)!;
    const bar = button.closest("header")!;
    const rect = button.getBoundingClientRect();
    // A hidden bar is moved up by its own height.
    const shift = bar.getAttribute("data-chrome") === "false" ? bar.offsetHeight : 0;
    return {
      x: Math.round(rect.left + rect.width / 2),
      y: Math.round(rect.top + shift + rect.height / 2),
    };
  }, title);
  await browser
    .action("pointer", { parameters: { pointerType: "mouse" } })
    .move({ x: at.x, y: at.y + 200, origin: "viewport" })
    .move({ x: at.x, y: at.y + 100, origin: "viewport", duration: 100 })
    .move({ x: at.x, y: at.y, origin: "viewport", duration: 100 })
    .pause(400)
    .move({ x: at.x + 1, y: at.y, origin: "viewport", duration: 50 })
    .down()
    .up()
    .perform();
}

const inkFile = (folder: string) => join(folder, ".orvane4", "ink", "doc.pdf.json");
const storedStrokes = (folder: string): unknown[] | undefined => {
  if (!existsSync(inkFile(folder))) return undefined;
  try {
    return JSON.parse(readFileSync(inkFile(folder), "utf8")) as unknown[];
  } catch {
    return undefined; // caught between the write and the rename: never, but read again
  }
};

function papers(): string {
  const folder = join(mkdtempSync(join(tmpdir(), "orvane-pdf-")), "Papers");
  mkdirSync(folder);
  writeFileSync(join(folder, "doc.pdf"), standardFontPdf());
  writeFileSync(join(folder, "cjk.pdf"), cjkCMapPdf());
  writeFileSync(join(folder, "jpx.pdf"), jpxPdf());
  return folder;
}

describe("PDFs in the real application", () => {
  it("draws the fixtures, saves pen strokes beside the folder's notes and shows them again", async () => {
    const folder = papers();
    app = await startApp();
    const { browser } = app;
    const main = await browser.getWindowHandle();

    // Fonts, character maps and image decoders come through the app's own scheme.
    for (const name of ["cjk.pdf", "jpx.pdf"]) {
      await openInNewWindow(browser, join(folder, name));
      await firstPageDrawn(browser);
      const { count, total } = await inkedPixels(browser, 0);
      expect(count, name).toBeGreaterThan(total * 0.001);
      await app.screenshot(`pdf-${name.replace(".pdf", "")}`);
      await browser.switchToWindow(main);
    }

    await openInNewWindow(browser, join(folder, "doc.pdf"));
    await firstPageDrawn(browser);
    expect((await inkedPixels(browser, 0)).count).toBeGreaterThan(0);
    await app.screenshot("pdf-opened");

    await clickBarButton(browser, "Annotate with pencil");
    await drawOnFirstPage(browser, [0.2, 0.2], [0.6, 0.4]);
    const first = await until("the stroke in the ink file", kUserWaitMs, async () =>
      storedStrokes(folder)?.length === 1 ? storedStrokes(folder) : undefined,
    );
    expect(first[0]).toMatchObject({ page: 1 });
    await app.screenshot("pdf-inked");

    // A stroke drawn just before the viewer closes is saved too; Escape stops drawing, leaves
    // full screen, then closes.
    await drawOnFirstPage(browser, [0.3, 0.6], [0.7, 0.6]);
    await browser.keys("Escape");
    await until(
      "drawing stopped",
      kUserWaitMs,
      async () =>
        (await (await browser.$('button[title="Annotate with pencil"]')).isExisting()) || undefined,
    );
    await browser.keys("Escape");
    await browser.keys("Escape");
    await until(
      "the viewer closed",
      kUserWaitMs,
      async () =>
        (await browser.execute(() => document.querySelector('[data-page="1"]') === null)) ||
        undefined,
    );
    await until("both strokes in the ink file", kUserWaitMs, async () =>
      storedStrokes(folder)?.length === 2 ? true : undefined,
    );

    // Opened again, the stored strokes are drawn over the page.
    await browser.switchToWindow(main);
    await openInNewWindow(browser, join(folder, "doc.pdf"));
    await firstPageDrawn(browser);
    await until("the strokes drawn again", kUserWaitMs, async () =>
      (await inkedPixels(browser, 1)).count > 50 ? true : undefined,
    );
    await app.screenshot("pdf-reopened");
  });

  it("shows the PDF with its ink again when it is chosen in the list after the viewer closed", async () => {
    // A connected folder with Report.pdf and a stroke already stored for it.
    const folder = realpathSync(mkdtempSync(join(tmpdir(), "orvane-pdf-list-")));
    writeFileSync(join(folder, "Report.pdf"), standardFontPdf());
    writeFileSync(join(folder, "Notes.md"), "Notes\n");
    const rootId = randomUUID();
    mkdirSync(join(folder, ".orvane4", "ink"), { recursive: true });
    writeFileSync(
      join(folder, ".orvane4", "root.json"),
      JSON.stringify({ rootId, createdAt: Date.now() }),
    );
    const stroke = {
      page: 1,
      color: "#DC2626",
      width: 3.2,
      alpha: 1,
      pts: [0.1, 0.3, 0.5, 0.7, 0.9].map((f) => ({ x: f, y: f, p: 1 })),
    };
    writeFileSync(join(folder, ".orvane4", "ink", "Report.pdf.json"), JSON.stringify([stroke]));
    const id = `fr:${rootId}/Report.pdf`;

    app = await startApp();
    const { browser } = app;
    const roots = JSON.stringify([
      { id: rootId, path: folder, name: "Reports", sync: false, state: "local" },
    ]);
    await browser.execute((text) => localStorage.setItem("orvane4:roots", text), roots);
    await browser.refresh();
    const row = () => browser.$(`nav[aria-label='Notes'] [data-doc-id="${id}"]`);
    const viewerWithInk = async (what: string) => {
      await until(
        `${what}: page 1`,
        60_000,
        async () =>
          (await browser.execute(
            () =>
              document.querySelector(
                "section[aria-label='Report.pdf'] [data-page='1'][data-rendered] canvas",
              ) !== null,
          )) || undefined,
      );
      await until(what, kUserWaitMs, async () =>
        (await inkedPixels(browser, 1)).count > 50 ? true : undefined,
      );
      expect(
        await browser.execute(
          () => document.querySelector("section[aria-label='Report.pdf'] [data-page='1']") !== null,
        ),
      ).toBe(true);
    };

    await clickWhenUsable(browser, "the PDF in the list", row);
    await viewerWithInk("the stored stroke drawn");

    // Escape three times: stop drawing, leave full screen, close.
    await clickBarButton(browser, "Annotate with pencil");
    await whenPresent(browser, "the Done annotating button", 'button[title="Done annotating"]');
    for (const step of ["drawing stopped", "full screen left", "the viewer closed"]) {
      await browser.keys("Escape");
      await until(step, kUserWaitMs, async () => {
        const state = await browser.execute(() => ({
          drawing: document.querySelector('button[title="Done annotating"]') !== null,
          immersive: document.documentElement.classList.contains("pdf-full"),
          viewer: document.querySelector("section[aria-label='Report.pdf']") !== null,
        }));
        if (step === "drawing stopped") return !state.drawing ? true : undefined;
        if (step === "full screen left") return !state.immersive ? true : undefined;
        return !state.viewer ? true : undefined;
      });
    }
    await app.screenshot("pdf-list-viewer-closed");

    // Chosen again in the list, the viewer shows the pages and the ink, not an empty pane.
    await clickWhenUsable(browser, "the PDF in the list again", row);
    await viewerWithInk("the stroke drawn again");
    await app.screenshot("pdf-list-chosen-again");
  });
});
