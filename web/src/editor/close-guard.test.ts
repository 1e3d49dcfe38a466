import { describe, expect, it } from "vitest";
import { createInvokePlugin, createListenNative } from "../native";
import { buildFakeBridge } from "../native/testing/fake-bridge";
import { guardWindowClose } from "./close-guard";

const settle = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};

function setup(leaveAnswers: boolean[]) {
  const fake = buildFakeBridge({
    windowLabel: "main",
    answers: {
      "plugin:event|listen": { value: 7 },
      "plugin:event|unlisten": { value: null },
      "plugin:window|close": { value: null },
    },
  });
  const asked: number[] = [];
  const deps = {
    invokePlugin: createInvokePlugin(() => fake.bridge),
    listen: createListenNative(() => fake.bridge),
    leave: async () => (asked.push(1), leaveAnswers.shift() ?? true),
  };
  const commands = () =>
    fake.control.calls.filter((c) => c.command !== "listen").map((c) => [c.command, c.args]);
  return { fake, deps, asked, commands };
}

describe("the window close waits for the note", () => {
  it("registers, saves on the request, then unregisters and closes", async () => {
    const { fake, deps, commands } = setup([true]);
    await guardWindowClose(deps);
    expect(commands()).toEqual([["plugin:event|listen", { event: "window:close-requested" }]]);
    fake.control.emit("window:close-requested", null);
    await settle();
    expect(commands()).toEqual([
      ["plugin:event|listen", { event: "window:close-requested" }],
      ["plugin:event|unlisten", { event: "window:close-requested", eventId: 7 }],
      ["plugin:window|close", {}],
    ]);
    expect(fake.control.listenerCount("window:close-requested")).toBe(0);
  });

  it("stays open and keeps listening when the user declines to drop unsaved changes", async () => {
    const { fake, deps, asked, commands } = setup([false, true]);
    await guardWindowClose(deps);
    fake.control.emit("window:close-requested", null);
    await settle();
    expect(commands().map(([name]) => name)).toEqual(["plugin:event|listen"]);
    fake.control.emit("window:close-requested", null);
    await settle();
    expect(asked).toHaveLength(2);
    expect(commands().map(([name]) => name)).toEqual([
      "plugin:event|listen",
      "plugin:event|unlisten",
      "plugin:window|close",
    ]);
  });
});
