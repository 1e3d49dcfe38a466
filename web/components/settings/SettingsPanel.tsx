"use client";

// The settings pages: the list of sections beside the one the address names. `/app/settings`
// shows Account on a wide window and the index of sections on a phone-sized one; a name that is
// no section says so. An alias's address is replaced by its section's, fragment kept.

import Link from "next/link";
import { useEffect, useSyncExternalStore, type ReactNode } from "react";
import { ConnectionsSection } from "@/components/connections/ConnectionsSection";
import type { ServiceClient } from "@/src/service";
import type { CloudState } from "@/src/window";
import {
  canonicalSettingsAddress,
  kSettingsDefaultSection,
  kSettingsGroup,
  kSettingsSections,
  resolveSection,
  sectionHref,
  type SettingsSectionId,
} from "@/src/settings";
import { AboutSection } from "./AboutSection";
import { AccountSection } from "./account/AccountSection";
import { AiSection } from "./AiSection";
import { AppearanceSection } from "./AppearanceSection";
import { QuickNoteShortcutField } from "./QuickNoteShortcutField";
import { SettingsIndex } from "./SettingsIndex";
import { UnknownSection } from "./UnknownSection";
import "./settings.css";

const kPhoneQuery = "(max-width: 600px)";

function usePhoneSized(): boolean {
  return useSyncExternalStore(
    (listener) => {
      const query = window.matchMedia?.(kPhoneQuery);
      query?.addEventListener("change", listener);
      return () => query?.removeEventListener("change", listener);
    },
    () => window.matchMedia?.(kPhoneQuery).matches ?? false,
    () => false,
  );
}

export interface SettingsPanelProps {
  client: ServiceClient | null;
  cloud: CloudState;
  /** The name the address gives; null or "" for `/app/settings` itself. */
  section: string | null;
}

function sectionContent(id: SettingsSectionId, props: SettingsPanelProps): ReactNode {
  switch (id) {
    case "account":
      return <AccountSection shortcutField={<QuickNoteShortcutField />} />;
    case "ai":
      return <AiSection client={props.client} />;
    case "connections":
      return <ConnectionsSection />;
    case "appearance":
      return <AppearanceSection />;
    case "about":
      return <AboutSection />;
  }
}

export function SettingsPanel(props: SettingsPanelProps) {
  const phone = usePhoneSized();
  useEffect(() => {
    const to = canonicalSettingsAddress(window.location.pathname, window.location.hash);
    if (to) window.history.replaceState(window.history.state, "", to);
  }, [props.section]);
  const resolution = resolveSection(props.section);
  const current: SettingsSectionId | null =
    resolution.kind === "section"
      ? resolution.id
      : resolution.kind === "index"
        ? kSettingsDefaultSection
        : null;

  if (resolution.kind === "index" && phone) return <SettingsIndex client={props.client} />;

  return (
    <div className="settings-panel" data-section={current ?? "none"} data-cloud={props.cloud}>
      <nav className="settings-nav" aria-label={kSettingsGroup}>
        <h2>{kSettingsGroup}</h2>
        <ul>
          {kSettingsSections.map((section) => (
            <li key={section.id}>
              <Link
                prefetch={false}
                href={sectionHref(section.id)}
                aria-current={section.id === current ? "page" : undefined}
              >
                {section.label}
              </Link>
            </li>
          ))}
        </ul>
      </nav>
      <div className="settings-content">
        {resolution.kind === "unknown" ? (
          <UnknownSection name={resolution.name} />
        ) : (
          sectionContent(current!, props)
        )}
      </div>
    </div>
  );
}
