"use client";

// A button that puts a text on the clipboard and says so: through the native side in the
// desktop shell (WebKitGTK may refuse the page's own write), the page's clipboard elsewhere.

import { useEffect, useState } from "react";
import { createClipboardWriter, invokeNative, isNativeShell } from "@/src/native";

const kCopiedShownMs = 2_000;

const pageCopy = () =>
  createClipboardWriter({
    desktop: isNativeShell(),
    invoke: invokeNative,
    pageWrite: (text) => navigator.clipboard.writeText(text),
  });

export function CopyButton({
  text,
  label,
  copiedLabel,
}: {
  text: string;
  label: string;
  copiedLabel: string;
}) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), kCopiedShownMs);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <button
      type="button"
      onClick={() =>
        void pageCopy()(text).then(
          () => setCopied(true),
          // A refused write leaves the text on screen to select by hand; nothing to report.
          () => setCopied(false),
        )
      }
    >
      {copied ? copiedLabel : label}
    </button>
  );
}
