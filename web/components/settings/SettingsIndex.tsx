"use client";

// `/app/settings` on a phone-sized window: every section with its current value.

import Link from "next/link";
import { defaultActionName } from "@/src/ai";
import { kThemeLabels } from "@/src/layout/prefs";
import type { ServiceClient } from "@/src/service";
import {
  kAppVersion,
  kSettingsSections,
  sectionHref,
  type SettingsSectionId,
} from "@/src/settings";
import { useAccountSheet } from "@/components/account/AccountSheetHost";
import { useCurrentTheme } from "./AppearanceSection";
import { useAiPreferences } from "./use-ai-preferences";

export function SettingsIndex({ client }: { client: ServiceClient | null }) {
  const { email } = useAccountSheet();
  const ai = useAiPreferences(client);
  const theme = useCurrentTheme();
  const values: Partial<Record<SettingsSectionId, string>> = {
    account: email ?? "",
    ai: ai.ready ? defaultActionName(ai.prefs.defaultAction) : "",
    appearance: kThemeLabels[theme],
    about: kAppVersion,
  };
  return (
    <nav className="settings-index" aria-label="Settings">
      <ul>
        {kSettingsSections.map((section) => (
          <li key={section.id}>
            <Link prefetch={false} href={sectionHref(section.id)}>
              <span>{section.label}</span>
              <span className="settings-muted">{values[section.id]}</span>
            </Link>
          </li>
        ))}
      </ul>
    </nav>
  );
}
