import { describe, expect, it } from "vitest";
import type { OpenedPdf, OpenPdfResult } from "./open-pdf";
import { createPdfOpening } from "./pdf-opening";

const pdf = {
  vault: "/v",
  relativePath: "a.pdf",
  inkPath: ".orvane4/ink/a.pdf.json",
  bytes: new ArrayBuffer(1),
  fileName: "a.pdf",
  strokes: [],
} satisfies OpenedPdf;

function opening(result: OpenPdfResult) {
  const log: string[] = [];
  const entry = createPdfOpening({
    read: async (vault, path) => {
      log.push(`read ${vault} ${path}`);
      return result;
    },
    flush: async () => void log.push("flush"),
    show: (shown) => void log.push(shown ? `show ${shown.fileName}` : "close"),
    fail: (message) => void log.push(`fail ${message}`),
    leave: async () => void log.push("leave"),
  });
  return { entry, log };
}

describe("the PDF entry of a window", () => {
  it("reads the PDF of the root, writes pending ink, then shows it", async () => {
    const { entry, log } = opening({ ok: true, pdf });
    await entry.openPdf({ id: "r1", path: "/v" }, "a.pdf");
    expect(log).toEqual(["read /v a.pdf", "flush", "show a.pdf"]);
  });

  it("shows the failure and keeps the viewer as it was", async () => {
    const { entry, log } = opening({
      ok: false,
      message: "Couldn't open the PDF — something went wrong. Try again.",
    });
    await entry.openPdf({ id: "r1", path: "/v" }, "a.pdf");
    expect(log).toEqual([
      "read /v a.pdf",
      "fail Couldn't open the PDF — something went wrong. Try again.",
    ]);
  });

  it("the viewer's own close writes the ink, closes the viewer, then leaves the PDF's tab", async () => {
    const { entry, log } = opening({ ok: true, pdf });
    await entry.openPdf({ id: "r1", path: "/v" }, "a.pdf");
    await entry.close();
    expect(log.slice(3)).toEqual(["flush", "close", "leave"]);
  });

  it.each([
    ["close-tab", ["flush", "close"], true],
    ["close-window", ["flush"], false],
    ["new-note", [], false],
  ])("menu %s", async (id, steps, done) => {
    const { entry, log } = opening({ ok: true, pdf });
    await expect(entry.runMenuCommand(id)).resolves.toBe(done);
    expect(log).toEqual(steps);
  });
});
