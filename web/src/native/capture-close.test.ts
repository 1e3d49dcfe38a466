import { describe, expect, it } from "vitest";
import { installCaptureCloseHook } from "./capture-close";
import { createListenNative } from "./events";
import { createInvokePlugin } from "./invoke";
import { buildFakeBridge } from "./testing/fake-bridge";

const settle = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};

function setup(answers: Record<string, { value?: unknown; error?: string }> = {}) {
  const fake = buildFakeBridge({
    windowLabel: "capture",
    answers: {
      "plugin:event|listen": { value: 3 },
      "plugin:event|unlisten": { value: null },
      "plugin:window|destroy": { value: null },
      ...answers,
    },
  });
  const commands = () =>
    fake.control.calls.filter((c) => c.command !== "listen").map((c) => c.command);
  return {
    fake,
    commands,
    invokePlugin: createInvokePlugin(() => fake.bridge),
    listen: createListenNative(() => fake.bridge),
  };
}

describe("the capture window's close-request hook", () => {
  it("destroys the window on a request it allows, and keeps it on one it refuses", async () => {
    const t = setup();
    const answers = [false, true];
    await installCaptureCloseHook({ ...t, allowClose: () => answers.shift()! });
    t.fake.control.emit("window:close-requested", null);
    await settle();
    expect(t.commands()).toEqual(["plugin:event|listen"]);
    t.fake.control.emit("window:close-requested", null);
    await settle();
    expect(t.commands()).toEqual(["plugin:event|listen", "plugin:window|destroy"]);
  });

  it("fails when the registration is refused, leaving no listener behind", async () => {
    const t = setup({ "plugin:event|listen": { error: "not allowed" } });
    await expect(installCaptureCloseHook({ ...t, allowClose: () => true })).rejects.toBe(
      "not allowed",
    );
    expect(t.fake.control.listenerCount("window:close-requested")).toBe(0);
  });

  it("unregisters when removed", async () => {
    const t = setup();
    const remove = await installCaptureCloseHook({ ...t, allowClose: () => true });
    remove();
    await settle();
    expect(t.commands()).toEqual(["plugin:event|listen", "plugin:event|unlisten"]);
    expect(t.fake.control.listenerCount("window:close-requested")).toBe(0);
  });
});
