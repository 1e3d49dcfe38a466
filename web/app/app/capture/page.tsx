import type { Metadata } from "next";
import { CaptureWindow } from "@/components/capture/CaptureWindow";
import { AppShell } from "@/components/shell/AppShell";

export const metadata: Metadata = { title: "New note" };

// The quick-capture window's page ("app/capture.html"): the application shell runs hidden
// beside it and saves the captured note.
export default function Capture() {
  return (
    <>
      <AppShell hidden />
      <CaptureWindow />
    </>
  );
}
