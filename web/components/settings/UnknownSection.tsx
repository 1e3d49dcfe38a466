"use client";

// An address under Settings that names no section: say so and offer every section.

import Link from "next/link";
import { kSettingsSections, kSettingsTexts as T, sectionHref } from "@/src/settings";

export function UnknownSection({ name }: { name: string }) {
  return (
    <section className="settings-section settings-unknown">
      <p>{T.unknownSection(name)}</p>
      <ul>
        {kSettingsSections.map((section) => (
          <li key={section.id}>
            <Link prefetch={false} href={sectionHref(section.id)}>
              {section.label}
            </Link>
          </li>
        ))}
      </ul>
    </section>
  );
}
