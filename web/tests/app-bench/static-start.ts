// The floor of a window's start: WebKitGTK's MiniBrowser opened through WebKitWebDriver on a
// static page of note rows, timed the way the application's start is (from before the driver
// starts to the frame after the rows are drawn).

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import type { ChildProcess } from "node:child_process";
import { appEnvironment, freshHome, startDriver, until, webkitSession } from "../app/harness";

export const kMiniBrowser =
  process.env.ORVANE_MINIBROWSER ?? "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

const kStaticRowsMark = "static:rows";
const kStartMs = 120_000;

/** A page of forty rows that marks the frame after the one that drew them. */
function staticPage(folder: string): string {
  const rows = Array.from({ length: 40 }, (_, k) => `<li><button>Note ${k + 1}</button></li>`);
  const file = join(folder, "rows.html");
  writeFileSync(
    file,
    `<!doctype html><meta charset="utf-8"><title>rows</title><ul>${rows.join("")}</ul>` +
      `<script>requestAnimationFrame(() => requestAnimationFrame(() => performance.mark("${kStaticRowsMark}")));</script>`,
  );
  return pathToFileURL(file).href;
}

/** This process's clock (milliseconds since 1970) when the page set the mark, or undefined before. */
export async function markWallMs(
  browser: WebdriverIO.Browser,
  name: string,
): Promise<number | undefined> {
  // The page answers the mark's age, not its own clock, which need not be this process's.
  const age = await browser.execute((mark: string) => {
    const entry = performance.getEntriesByName(mark)[0];
    return entry ? performance.now() - entry.startTime : null;
  }, name);
  return typeof age === "number" ? Date.now() - age : undefined;
}

/** Ends a child process of this bench and waits until it is gone. */
export async function endChild(child: ChildProcess): Promise<void> {
  const ended = new Promise<void>((done) =>
    child.exitCode !== null || child.signalCode !== null
      ? done()
      : child.once("exit", () => done()),
  );
  child.kill("SIGTERM");
  await ended;
}

/** One start of MiniBrowser on the static page: milliseconds from before the driver to its rows. */
export async function staticStartMs(): Promise<number> {
  const home = freshHome();
  const folder = mkdtempSync(join(tmpdir(), "orvane-static-"));
  const url = staticPage(folder);
  const started = Date.now();
  const { driver, port } = await startDriver(appEnvironment(home));
  let browser: WebdriverIO.Browser | undefined;
  try {
    browser = await webkitSession(port, kMiniBrowser, ["--automation"]);
    const session = browser;
    await session.url(url);
    const shown = await until("the static page's rows", kStartMs, () =>
      markWallMs(session, kStaticRowsMark),
    );
    return shown - started;
  } finally {
    await browser?.deleteSession().catch(() => {});
    await endChild(driver);
    rmSync(folder, { recursive: true, force: true });
    rmSync(home, { recursive: true, force: true });
  }
}
