import type { Metadata } from "next";
import { AppShell } from "@/components/shell/AppShell";

export const metadata: Metadata = { title: "New note" };

// The quick-capture window's page ("app/capture.html"); the application shell runs hidden here.
export default function Capture() {
  return (
    <>
      <AppShell hidden />
      <main className="capture">
        <h1>New note</h1>
      </main>
    </>
  );
}
