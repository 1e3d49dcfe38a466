import fc from "fast-check";
import { describe, expect, it, vi } from "vitest";
import type { ListenNative, InvokePlugin, UpdateProgressEvent } from "../native";
import {
  checkForUpdate,
  installUpdate,
  kUpdateProgressEvent,
  progressStep,
  type Progress,
} from "./update-check";

const manifest = {
  rid: 7,
  currentVersion: "0.1.0",
  version: "0.2.0",
  date: null,
  body: "  Fixes.\n",
  rawJson: {},
};

describe("checking", () => {
  it.each([
    [
      "an update",
      async () => manifest,
      { kind: "update", rid: 7, version: "0.2.0", notes: "Fixes." },
    ],
    ["none", async () => null, { kind: "none" }],
    ["a failure", async () => Promise.reject("network down"), { kind: "error" }],
    ["a malformed answer", async () => ({ version: 3 }), { kind: "error" }],
  ])("%s", async (_name, answer, expected) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const invokePlugin = vi.fn(answer) as unknown as InvokePlugin;
    await expect(checkForUpdate({ desktop: true, invokePlugin })).resolves.toEqual(expected);
    warn.mockRestore();
  });

  it("outside the shell answers none without asking", async () => {
    const invokePlugin = vi.fn() as unknown as InvokePlugin;
    await expect(checkForUpdate({ desktop: false, invokePlugin })).resolves.toEqual({
      kind: "none",
    });
    expect(invokePlugin).not.toHaveBeenCalled();
  });
});

describe("progress", () => {
  it("never reads 100 before Finished, even when the bytes reach the length", () => {
    fc.assert(
      fc.property(
        fc.option(fc.nat(10_000), { nil: null }),
        fc.array(fc.nat(5_000), { maxLength: 40 }),
        (length, chunks) => {
          let p: Progress = progressStep(
            { total: 0, received: 0, percent: 0 },
            { event: "Started", data: { contentLength: length } },
          );
          expect(p.percent).toBe(0);
          for (const chunk of chunks) {
            p = progressStep(p, { event: "Progress", data: { chunkLength: chunk } });
            expect(p.percent).toBeLessThanOrEqual(99);
          }
          expect(progressStep(p, { event: "Finished" }).percent).toBe(100);
        },
      ),
    );
  });

  it("rounds the share of the announced length", () => {
    let p = progressStep(
      { total: 0, received: 0, percent: 0 },
      { event: "Started", data: { contentLength: 200 } },
    );
    p = progressStep(p, { event: "Progress", data: { chunkLength: 101 } });
    expect(p.percent).toBe(51);
    p = progressStep(p, { event: "Progress", data: { chunkLength: 99 } });
    expect(p.percent).toBe(99);
  });

  it("installs through the plugin with its progress event and stops listening after", async () => {
    let handler: ((event: { payload: UpdateProgressEvent }) => void) | null = null;
    const stop = vi.fn();
    const listen = vi.fn(async (_name: string, h: typeof handler) => {
      handler = h;
      return stop;
    }) as unknown as ListenNative;
    const seen: number[] = [];
    const invokePlugin = vi.fn(async (command: string, args: unknown) => {
      expect([command, args]).toEqual([
        "plugin:updater|download_and_install",
        { rid: 7, onEvent: kUpdateProgressEvent },
      ]);
      handler!({ payload: { event: "Started", data: { contentLength: 10 } } });
      handler!({ payload: { event: "Progress", data: { chunkLength: 10 } } });
      handler!({ payload: { event: "Finished" } });
      return null;
    }) as unknown as InvokePlugin;
    await expect(installUpdate({ invokePlugin, listen }, 7, (p) => seen.push(p))).resolves.toBe(
      true,
    );
    expect(seen).toEqual([0, 99, 100]);
    expect(stop).toHaveBeenCalledTimes(1);
  });
});
