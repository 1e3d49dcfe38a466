import { describe, expect, it } from "vitest";
import { createClipboardWriter } from "./clipboard";
import type { InvokeNative } from "./invoke";

function recording(nativeAnswer: () => Promise<unknown>, pageAnswer: () => Promise<void>) {
  const calls: string[] = [];
  const invoke = ((command: string, args: unknown) => {
    calls.push(`native ${command} ${JSON.stringify(args)}`);
    return nativeAnswer();
  }) as InvokeNative;
  const pageWrite = (text: string) => {
    calls.push(`page ${text}`);
    return pageAnswer();
  };
  return { calls, invoke, pageWrite };
}

describe("the window's clipboard writes", () => {
  it.each([
    [true, ['native write_clipboard_text {"text":"support@orvane.example"}']],
    [false, ["page support@orvane.example"]],
  ])("in the desktop shell %s go %j", async (desktop, expected) => {
    const r = recording(
      async () => null,
      async () => undefined,
    );
    await createClipboardWriter({ desktop, invoke: r.invoke, pageWrite: r.pageWrite })(
      "support@orvane.example",
    );
    expect(r.calls).toEqual(expected);
  });

  it.each([true, false])(
    "a refused write rejects (desktop %s), and never falls back to the other way",
    async (desktop) => {
      const r = recording(
        () => Promise.reject("the clipboard did not take the text"),
        () => Promise.reject(new DOMException("not allowed", "NotAllowedError")),
      );
      await expect(
        createClipboardWriter({ desktop, invoke: r.invoke, pageWrite: r.pageWrite })("x"),
      ).rejects.toBeDefined();
      expect(r.calls).toHaveLength(1);
    },
  );
});
