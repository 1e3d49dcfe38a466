import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createStatusLine } from "./status-line";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const line = () =>
  createStatusLine({
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  });

describe("the status line", () => {
  it("clears after 5 s, or 12 s with an action, and a newer message keeps its own time", () => {
    const status = line();
    let changes = 0;
    status.subscribe(() => changes++);
    status.show("Saved.");
    vi.advanceTimersByTime(4_999);
    expect(status.view()?.text).toBe("Saved.");
    vi.advanceTimersByTime(1);
    expect(status.view()).toBeNull();

    status.show("hint", { action: { label: "Export Markdown", run: () => {} } });
    vi.advanceTimersByTime(11_000);
    status.show("Saved.");
    vi.advanceTimersByTime(1_500);
    expect(status.view()?.text).toBe("Saved.");
    vi.advanceTimersByTime(3_500);
    expect(status.view()).toBeNull();
    expect(changes).toBe(5);
  });
});
