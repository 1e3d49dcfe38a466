// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { kFrameSandbox, printInFrame } from "./pdf-frame";

beforeEach(() => {
  vi.useFakeTimers();
  document.body.innerHTML = "";
});
afterEach(() => vi.useRealTimers());

const deps = () => ({
  document,
  setTimeout: (run: () => void, ms: number) => setTimeout(run, ms),
  clearTimeout: (handle: unknown) => clearTimeout(handle as ReturnType<typeof setTimeout>),
});

function loadFrame(): { frame: HTMLIFrameElement; printed: () => number } {
  const frame = document.querySelector("iframe")!;
  let printed = 0;
  const view = frame.contentWindow!;
  view.print = () => {
    printed++;
  };
  frame.dispatchEvent(new Event("load"));
  return { frame, printed: () => printed };
}

describe("the print frame", () => {
  it("is sandboxed, carries the document, prints on load and goes 500 ms after printing", async () => {
    const done = printInFrame("<!doctype html><p>x</p>", deps());
    const frame = document.querySelector("iframe")!;
    expect(frame.getAttribute("sandbox")).toBe(kFrameSandbox);
    expect(frame.getAttribute("srcdoc")).toBe("<!doctype html><p>x</p>");
    const { printed } = loadFrame();
    await done;
    expect(printed()).toBe(1);
    frame.contentWindow!.dispatchEvent(new Event("afterprint"));
    await vi.advanceTimersByTimeAsync(499);
    expect(document.querySelector("iframe")).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(document.querySelector("iframe")).toBeNull();
  });

  it("goes after 60 s when printing never reports its end", async () => {
    const done = printInFrame("<p>x</p>", deps());
    loadFrame();
    await done;
    await vi.advanceTimersByTimeAsync(59_999);
    expect(document.querySelector("iframe")).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(document.querySelector("iframe")).toBeNull();
  });
});
