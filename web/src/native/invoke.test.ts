import { describe, expect, it } from "vitest";
import { createInvokeNative, kNoBridgeText } from "./invoke";
import { harness } from "./testing/harness";

describe("invokeNative", () => {
  it("sends an empty arguments object for a command without arguments", async () => {
    const h = harness({ answers: { take_opened_file: { value: null } } });
    await expect(h.invoke("take_opened_file")).resolves.toBeNull();
    expect(h.fake.control.calls[0]?.args).toEqual({});
  });

  it("hands raw bytes on as an ArrayBuffer", async () => {
    const h = harness({ answers: { vault_read_bytes: { bytes: [37, 80, 68, 70] } } });
    const bytes = await h.invoke("vault_read_bytes", { vault: "/v", path: "a.pdf" });
    expect(bytes).toBeInstanceOf(ArrayBuffer);
    expect([...new Uint8Array(bytes)]).toEqual([37, 80, 68, 70]);
  });

  it("looks the bridge up at call time and fails with a text without one", async () => {
    const page: { bridge?: ReturnType<typeof harness>["fake"]["bridge"] } = {};
    const invoke = createInvokeNative(() => page.bridge);
    await expect(invoke("print_note")).rejects.toBe(kNoBridgeText);
    const h = harness({ answers: { print_note: { value: null } } });
    page.bridge = h.fake.bridge;
    await expect(invoke("print_note")).resolves.toBeNull();
  });
});
