import { it } from "vitest";
import { writeFileSync } from "node:fs";
import { openedFolderNoteAnswers } from "./opened-folder-note";
import { pageSuite } from "./suite";
const suite = pageSuite();
it("links open", async () => {
  const markdown = "[a](b) ".repeat(40_000);
  const p = await suite.open("/index.html", { windowLabel: "main", answers: openedFolderNoteAnswers({ folder: "/home/ada/notes", file: "Plan.md", markdown }) });
  const browser = p.page.context().browser()!;
  await browser.startTracing(p.page, { path: "/tmp/editor-open-trace.json", categories: ["devtools.timeline", "toplevel", "blink"] });
  await p.page.locator(".note-surface .cm-content").waitFor();
  await p.page.waitForFunction(() => (document.querySelector(".cm-content")?.textContent ?? "").length > 10);
  await p.page.waitForTimeout(3000);
  await browser.stopTracing();
}, 120_000);
