import { describe, expect, it } from "vitest";
import { pageSuite } from "./suite";

const suite = pageSuite();

const sidebar = (p: Awaited<ReturnType<typeof suite.open>>) =>
  p.page.getByRole("complementary", { name: "Sidebar" });

/** Browser notes in the page's own store, newest last in time order. */
function seedNotes(count: number) {
  const now = Date.UTC(2026, 0, 31, 12);
  return Array.from({ length: count }, (_, k) => ({
    id: `n${k}`,
    title: `Note ${k}`,
    markdown: `# Note ${k}\n\nBody of note ${k}`,
    createdAt: now - k * 86_400_000,
    updatedAt: now - k * 86_400_000,
  }));
}

describe("the layout in a browser page", () => {
  it("drags the sidebar's width within 200..360 and keeps it on release; arrows step 8 px", async () => {
    const p = await suite.open("/app/notes.html");
    const aside = sidebar(p);
    await p.page.locator("main.app-shell[data-start=normal]").waitFor({ state: "attached" });
    await expect.poll(async () => (await aside.boundingBox())?.width).toBe(248);
    const handle = p.page.getByRole("separator", { name: "Sidebar width" });
    const box = (await handle.boundingBox())!;
    await p.page.mouse.move(box.x + box.width / 2, box.y + 100);
    await p.page.mouse.down();
    await p.page.mouse.move(320, box.y + 100, { steps: 5 });
    expect((await aside.boundingBox())!.width).toBe(320);
    expect(
      await p.page.evaluate(() => localStorage.getItem("orvane4:renewal-sidebar-width")),
    ).toBeNull();
    await p.page.mouse.move(600, box.y + 100, { steps: 5 });
    await p.page.mouse.up();
    expect((await aside.boundingBox())!.width).toBe(360);
    expect(await p.page.evaluate(() => localStorage.getItem("orvane4:renewal-sidebar-width"))).toBe(
      "360",
    );
    await handle.focus();
    await p.page.keyboard.press("ArrowLeft");
    expect(await p.page.evaluate(() => localStorage.getItem("orvane4:renewal-sidebar-width"))).toBe(
      "352",
    );
    await p.page.reload();
    await expect.poll(async () => (await aside.boundingBox())?.width).toBe(352);
  });

  it("Ctrl+\\ toggles the sidebar; a narrow window starts with it closed and shows a scrim when opened", async () => {
    const p = await suite.open("/app/notes.html");
    await sidebar(p).waitFor();
    await p.page.keyboard.press("Control+Backslash");
    await expect.poll(() => sidebar(p).isVisible()).toBe(false);
    await p.page.keyboard.press("Control+Backslash");
    await expect.poll(() => sidebar(p).isVisible()).toBe(true);

    await p.page.setViewportSize({ width: 800, height: 700 });
    await p.page.reload();
    await p.page.locator("main.app-shell").waitFor();
    await expect.poll(() => p.page.locator("aside[aria-label='Sidebar']").isVisible()).toBe(false);
    await p.page.getByRole("button", { name: "Toggle sidebar" }).first().click();
    // The narrow window's bottom bar, in its order.
    await expect(
      p.page.locator(".bottom-bar").locator("a, button").allTextContents(),
    ).resolves.toEqual(["Notes", "Chat", "New note", "Objects", "Review"]);
    const scrim = p.page.getByRole("button", { name: "Close sidebar" });
    await scrim.waitFor();
    await p.page.screenshot({ path: ".harness-out/shots/narrow-sidebar.png" });
    // Escape closes one layer per press: the search popover first, then the sidebar.
    await p.page.keyboard.press("Control+o");
    await p.page.getByRole("dialog", { name: "Search" }).waitFor();
    await p.page.keyboard.press("Escape");
    await expect.poll(() => p.page.getByRole("dialog", { name: "Search" }).count()).toBe(0);
    expect(await sidebar(p).isVisible()).toBe(true);
    await p.page.keyboard.press("Escape");
    await expect.poll(() => sidebar(p).isVisible()).toBe(false);
    expect(await scrim.count()).toBe(0);
  });

  it("lists 5,000 notes newest first with a bounded number of rows while scrolling, and keeps the keys", async () => {
    const p = await suite.open("/index.html");
    await p.page.evaluate(
      (notes) => localStorage.setItem("orvane4:docs", JSON.stringify(notes)),
      seedNotes(5_000),
    );
    await p.page.goto(p.page.url().replace("/index.html", "/app/notes.html"));
    const rows = p.page.locator(".notes-view-row");
    await rows.first().waitFor();
    const first = rows.first();
    await expect(first.locator(".notes-view-title").textContent()).resolves.toBe("Note 0");
    await expect(first.locator(".notes-view-preview").textContent()).resolves.toBe(
      "Body of note 0",
    );
    await expect(first.locator("time").textContent()).resolves.toBe("Jan 31");
    const visible = async () =>
      Math.ceil((await p.page.locator(".notes-view").evaluate((el) => el.clientHeight)) / 38) + 1;
    for (const top of [0, 40_000, 120_000]) {
      await p.page.locator(".notes-view").evaluate((el, y) => (el.scrollTop = y), top);
      await p.page.waitForTimeout(100);
      expect(await rows.count()).toBeLessThanOrEqual((await visible()) + 16);
    }
    await p.page.locator(".notes-view a").first().focus();
    await p.page.keyboard.press("End");
    await expect
      .poll(() =>
        p.page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.index),
      )
      .toBe("4999");
    await p.page.keyboard.press("Home");
    await expect
      .poll(() =>
        p.page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.index),
      )
      .toBe("0");
    await p.page.screenshot({ path: ".harness-out/shots/notes-list.png" });
  });

  it("shows the empty state with New note, and the view titles in the top bar", async () => {
    const p = await suite.open("/app/notes.html");
    await p.page.getByText("No notes yet").waitFor();
    expect(await p.page.getByRole("button", { name: "New note" }).count()).toBeGreaterThan(0);
    await p.page.getByRole("link", { name: "Timeline" }).click();
    await expect.poll(() => p.page.locator("h1.page-title").textContent()).toBe("Timeline");
    expect(new URL(p.page.url()).pathname).toBe("/app/timeline");
  });

  it("keeps the editor mounted while another view shows", async () => {
    const p = await suite.open("/index.html");
    await p.page.locator(".editor-area").waitFor({ state: "attached" });
    await p.page.evaluate(
      () =>
        ((document.querySelector(".editor-area") as HTMLElement & { __mark?: number }).__mark = 1),
    );
    await p.page.getByRole("link", { name: "Calendar" }).click();
    await expect
      .poll(() => p.page.locator(".editor-area").getAttribute("data-dormant"))
      .toBe("true");
    await p.page.goBack();
    await expect.poll(() => p.page.locator(".editor-area").getAttribute("data-dormant")).toBeNull();
    expect(
      await p.page.evaluate(
        () => (document.querySelector(".editor-area") as HTMLElement & { __mark?: number }).__mark,
      ),
    ).toBe(1);
  });

  it("on a narrow window, Tab and Shift+Tab stay inside the open sidebar and wrap at both ends", async () => {
    const p = await suite.open("/app/notes.html");
    await p.page.setViewportSize({ width: 800, height: 700 });
    await p.page.reload();
    await p.page.locator("main.app-shell[data-start=normal]").waitFor({ state: "attached" });
    await p.page.getByRole("button", { name: "Toggle sidebar" }).first().click();
    await p.page.getByRole("button", { name: "Close sidebar" }).waitFor();
    // Where the focus is after each key: inside the sidebar or not, and a name to compare by.
    const focused = () =>
      p.page.evaluate(() => {
        const active = document.activeElement as HTMLElement | null;
        const stamp = (active as (HTMLElement & { __stop?: string }) | null) ?? null;
        if (stamp && !("__stop" in stamp))
          (stamp as HTMLElement & { __stop?: string }).__stop = String(Math.random());
        return {
          inside: !!active?.closest("aside[aria-label='Sidebar']"),
          id: (stamp as (HTMLElement & { __stop?: string }) | null)?.__stop ?? "",
        };
      });
    // From the scrim (outside the sidebar), Tab enters the sidebar.
    await p.page.getByRole("button", { name: "Close sidebar" }).focus();
    await p.page.keyboard.press("Tab");
    const first = await focused();
    expect(first.inside).toBe(true);
    const seen = [first.id];
    for (let k = 0; k < 40; k++) {
      await p.page.keyboard.press("Tab");
      const now = await focused();
      expect(now.inside).toBe(true);
      if (now.id === first.id) break;
      seen.push(now.id);
    }
    // Forward went round to the first stop again, through more than one stop on the way.
    expect(seen.length).toBeGreaterThan(3);
    expect((await focused()).id).toBe(first.id);
    // Back from the first stop wraps to the last one seen going forward, then steps back.
    await p.page.keyboard.press("Shift+Tab");
    expect(await focused()).toEqual({ inside: true, id: seen[seen.length - 1] });
    await p.page.keyboard.press("Shift+Tab");
    expect(await focused()).toEqual({ inside: true, id: seen[seen.length - 2] });
    // A wide window lets Tab leave the sidebar as usual.
    await p.page.keyboard.press("Escape");
    await p.page.setViewportSize({ width: 1200, height: 700 });
    await p.page.reload();
    await sidebar(p).waitFor();
    await p.page.getByRole("link", { name: "Settings" }).focus();
    let left = false;
    for (let k = 0; k < 10 && !left; k++) {
      await p.page.keyboard.press("Tab");
      left = !(await focused()).inside;
    }
    expect(left).toBe(true);
  });

  it("on a phone, / replaces itself with /app; a desktop browser stays on /", async () => {
    const phone = await suite.open("/", {
      userAgent: "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15",
    });
    await expect.poll(() => new URL(phone.page.url()).pathname).toBe("/app");
    const desktop = await suite.open("/");
    await desktop.page.locator("main.app-shell[data-start=normal]").waitFor({ state: "attached" });
    await desktop.page.waitForTimeout(300);
    expect(new URL(desktop.page.url()).pathname).toBe("/");
  });
});
