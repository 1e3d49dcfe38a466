import { describe, expect, it } from "vitest";
import { createSurfaceEditor, type SurfaceHandle } from "./surface-editor";

function surface(text: string): SurfaceHandle & { value: string } {
  return {
    value: text,
    text() {
      return this.value;
    },
    composing: () => false,
    confirmLeave: async () => true,
    runMenuCommand: (id) => id === "bold",
    focus: () => {},
  };
}

describe("the note surface as the session's editor", () => {
  it("answers a loaded text until the surface shows it, then the surface's own text", () => {
    const editor = createSurfaceEditor();
    const shown = surface("the note before");
    editor.attach(shown);
    const keys: string[] = [];
    editor.subscribe(() => keys.push(editor.load().key));
    editor.setText("opened");
    expect(editor.text()).toBe("opened");
    // A stale load's answer does not end the newer load.
    const first = editor.load().key;
    editor.setText("opened again");
    editor.loaded(first);
    expect(editor.text()).toBe("opened again");
    editor.loaded(editor.load().key);
    shown.value = "opened again, typed";
    expect(editor.text()).toBe("opened again, typed");
    // Every load has its own key, so the same text loaded twice is loaded twice.
    expect(new Set(keys).size).toBe(2);
  });

  it("gives a focus asked for during a load once the surface shows it, and no focus without a load", () => {
    const editor = createSurfaceEditor();
    const focused: string[] = [];
    const handle = (name: string) => ({ ...surface(""), focus: () => void focused.push(name) });
    // The first note of the window: nothing is mounted when the focus is asked for.
    editor.setText("");
    editor.focus();
    editor.attach(handle("mounted"));
    expect(focused).toEqual([]);
    editor.loaded(editor.load().key);
    expect(focused).toEqual(["mounted"]);
    // Shown: the focus is given at once, and a later load does not take it again.
    editor.focus();
    editor.setText("next");
    editor.loaded(editor.load().key);
    expect(focused).toEqual(["mounted", "mounted"]);
    // No load on its way and nothing mounted: nothing is kept for later.
    editor.attach(null);
    editor.focus();
    editor.attach(handle("again"));
    editor.setText("later");
    editor.loaded(editor.load().key);
    expect(focused).toEqual(["mounted", "mounted"]);
  });

  it("runs the surface's leave check and menu ids, and the fallback without a surface", async () => {
    const editor = createSurfaceEditor();
    let fallbacks = 0;
    const fallback = async () => (fallbacks++, false);
    expect(await editor.confirmLeave(fallback)).toBe(false);
    expect(editor.runMenuCommand("bold")).toBe(false);
    editor.attach(surface(""));
    expect(await editor.confirmLeave(fallback)).toBe(true);
    expect(editor.runMenuCommand("bold")).toBe(true);
    expect(fallbacks).toBe(1);
  });
});
