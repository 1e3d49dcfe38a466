"use client";

// What the shell shows on a settings address. The section comes from the window's own path, not
// from the page that was served: a name with no page of its own is answered with another page,
// and must still say that no section has that name.

import { useEffect } from "react";
import { usePageAccount } from "@/components/auth/use-page-account";
import type { CloudState } from "@/src/window";
import { sectionNameOfPath } from "@/src/settings";
import { SettingsPanel } from "./SettingsPanel";

/** Marks when a section has been painted, for the benchmark's User Timing. */
export const kSettingsPaintedMark = "orvane:settings-painted";

export function SettingsView({ path, cloud }: { path: string; cloud: CloudState }) {
  const context = usePageAccount();
  const section = sectionNameOfPath(path);

  useEffect(() => {
    requestAnimationFrame(() => performance.mark(kSettingsPaintedMark, { detail: section }));
  }, [section]);

  return <SettingsPanel client={context?.client ?? null} cloud={cloud} section={section} />;
}
