import { describe, expect, it } from "vitest";
import { createTabController, type TabControllerDeps } from "./tab-controller";

const R = "11111111-1111-4111-8111-111111111111";
const note = (name: string) => `fr:${R}/${name}`;

/** A session whose opens resolve when the test says so. */
function fakeSession() {
  let openId: string | null = null;
  const listeners = new Set<() => void>();
  const waiting: { id: string; resolve: (ok: boolean) => void }[] = [];
  let auto = true;
  const show = (id: string) => {
    openId = id;
    for (const l of listeners) l();
  };
  return {
    port: {
      open: (id: string) =>
        auto
          ? Promise.resolve(true).then((ok) => (show(id), ok))
          : new Promise<boolean>((resolve) =>
              waiting.push({ id, resolve: (ok) => (ok && show(id), resolve(ok)) }),
            ),
      openId: () => openId,
      subscribe: (l: () => void) => (listeners.add(l), () => void listeners.delete(l)),
    },
    show,
    hold: () => void (auto = false),
    waiting,
  };
}

function setup(over: Partial<TabControllerDeps> = {}) {
  const session = fakeSession();
  const log: string[] = [];
  let leave = true;
  const tabs = createTabController({
    session: session.port,
    confirmLeave: async () => (log.push(`leave? ${leave}`), leave),
    closeWindow: () => void log.push("close window"),
    desktop: true,
    isKnown: () => true,
    ...over,
  });
  return { tabs, session, log, refuse: () => void (leave = false) };
}

describe("the tab controller", () => {
  it("closing the only tab saves, then closes the window; a refused leave keeps the tab", async () => {
    const { tabs, log, refuse } = setup();
    await tabs.open(note("a.md"));
    refuse();
    expect(await tabs.closeCurrent()).toBe(false);
    expect(tabs.state().tabs).toEqual([note("a.md")]);
    expect(log).toEqual(["leave? false"]);
  });

  it("closing the last tab after a good save closes the window; deleting keeps it open", async () => {
    const { tabs, log } = setup();
    await tabs.open(note("a.md"));
    await tabs.closeCurrent();
    expect(log).toEqual(["leave? true", "close window"]);
    const other = setup();
    await other.tabs.open(note("a.md"));
    await other.tabs.close(note("a.md"), { deleting: true });
    expect(other.log).toEqual([]);
    expect(other.tabs.state().tabs).toEqual([]);
  });

  it("with no tab at all, close-tab saves and closes the window", async () => {
    const { tabs, log } = setup();
    await tabs.closeCurrent();
    expect(log).toEqual(["leave? true", "close window"]);
  });

  it("closing the active tab opens its neighbour; reopen brings it back in a new tab", async () => {
    const { tabs, session } = setup();
    await tabs.open(note("a.md"));
    await tabs.open(note("b.md"), { newTab: true });
    await tabs.open(note("c.md"), { newTab: true });
    await tabs.switchTo({ position: 2 });
    await tabs.close(note("b.md"));
    expect(tabs.state()).toMatchObject({
      tabs: [note("a.md"), note("c.md")],
      active: note("c.md"),
    });
    expect(session.port.openId()).toBe(note("c.md"));
    await tabs.reopen();
    expect(tabs.state()).toMatchObject({
      tabs: [note("a.md"), note("c.md"), note("b.md")],
      active: note("b.md"),
    });
  });

  it("opening another note runs the leave check first; a refusal keeps the open note, and closing the active tab asks once", async () => {
    const { tabs, session, log, refuse } = setup();
    await tabs.open(note("a.md"));
    await tabs.open(note("b.md"), { newTab: true });
    await tabs.open(note("b.md"));
    await tabs.open(note("tool.exe"));
    expect(log).toEqual(["leave? true"]);
    await tabs.close(note("b.md"));
    expect(log).toEqual(["leave? true", "leave? true"]);
    expect(session.port.openId()).toBe(note("a.md"));
    refuse();
    expect(await tabs.open(note("c.md"))).toBe(false);
    expect(session.port.openId()).toBe(note("a.md"));
    expect(tabs.state()).toMatchObject({ tabs: [note("a.md")], active: note("a.md") });
  });

  it("only the latest open request finishes", async () => {
    const { tabs, session } = setup();
    session.hold();
    const first = tabs.open(note("a.md"), { newTab: true });
    const second = tabs.open(note("b.md"), { newTab: true });
    session.waiting[1]!.resolve(true);
    session.waiting[0]!.resolve(false);
    await expect(second).resolves.toBe(true);
    await expect(first).resolves.toBe(false);
    expect(tabs.state()).toMatchObject({ tabs: [note("b.md")], active: note("b.md") });
  });

  it("a note opened elsewhere (the list, the capture road) becomes the active tab", async () => {
    const { tabs, session } = setup();
    await tabs.open(note("a.md"));
    session.show(note("list.md"));
    expect(tabs.state()).toMatchObject({ tabs: [note("list.md")], active: note("list.md") });
  });

  it("an outside file opens without a tab", async () => {
    const { tabs } = setup();
    await tabs.open(note("a.md"));
    await tabs.open(note("tool.exe"), { newTab: true });
    expect(tabs.state().tabs).toEqual([note("a.md")]);
  });

  it("a remapped root carries its tabs to the new ids", async () => {
    const { tabs } = setup();
    await tabs.open(note("a.md"));
    const to = "22222222-2222-4222-8222-222222222222";
    tabs.remapRoot(R, to);
    expect(tabs.state()).toMatchObject({ tabs: [`fr:${to}/a.md`], active: `fr:${to}/a.md` });
  });
});
