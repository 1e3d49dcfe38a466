// The tab keys as WebKitGTK delivers them: Ctrl+Shift+Tab arrives with no key name, only the
// physical key's code, and must still reach the previous tab.
import { afterEach, describe, expect, it } from "vitest";
import type { RunningApp } from "./harness";
import { clickNote, notesFolder, openId, press, shot, startOn, tabIds } from "./folder-window";
import { waitFor } from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

describe("switching tabs by keys in the real application", () => {
  it("Ctrl+Shift+Tab goes to the previous tab, wrapping around, and Ctrl+Tab to the next", async () => {
    const folder = notesFolder({
      "Alpha.md": "# Alpha\n\nfirst\n",
      "Beta.md": "# Beta\n\nsecond\n",
      "Gamma.md": "# Gamma\n\nthird\n",
    });
    app = await startOn(folder);
    const { browser } = app;
    const [alpha, beta, gamma] = ["Alpha.md", "Beta.md", "Gamma.md"].map((name) => folder.id(name));
    await clickNote(browser, alpha!);
    await clickNote(browser, beta!, true);
    await clickNote(browser, gamma!, true);
    await waitFor("three tabs", async () => (await tabIds(browser)).length === 3);
    expect(await tabIds(browser)).toEqual([alpha, beta, gamma]);

    // The page records what the engine says of the chord, so a failure shows what arrived.
    await browser.execute(() => {
      const seen: string[] = [];
      (window as unknown as { seenKeys: string[] }).seenKeys = seen;
      window.addEventListener(
        "keydown",
        (event) => event.ctrlKey && seen.push(`${event.key}/${event.code}`),
        true,
      );
    });
    const activeAfter = async (keys: string, expected: string) => {
      await press(app!, keys);
      await waitFor(
        `the note ${expected} open`,
        async () => (await openId(browser)) === expected,
      ).catch(async () => {
        throw new Error(
          `${keys} left ${await openId(browser)} open; the page saw ${await browser.execute(() => (window as unknown as { seenKeys: string[] }).seenKeys.join(", "))}`,
        );
      });
    };
    await activeAfter("ctrl+shift+Tab", beta!);
    await shot(app, "tab-keys-previous");
    await activeAfter("ctrl+shift+Tab", alpha!);
    await activeAfter("ctrl+shift+Tab", gamma!);
    await activeAfter("ctrl+Tab", alpha!);
    expect(await tabIds(browser)).toEqual([alpha, beta, gamma]);
  });
});
