"use client";

// Settings › About: the pages' version, the keyboard shortcuts and the legal links. The shortcuts
// block opens when the address names it (`#shortcuts`), also when the fragment changes later.

import Link from "next/link";
import { useEffect, useState } from "react";
import {
  kAppVersion,
  kLegalLinks,
  kSettingsTexts as T,
  kShortcutsAnchor,
  SettingsShortcuts,
} from "@/src/settings";

const namesShortcuts = () => window.location.hash === `#${kShortcutsAnchor}`;

export function AboutSection() {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    const follow = () => {
      if (namesShortcuts()) setOpen(true);
    };
    follow();
    window.addEventListener("hashchange", follow);
    window.addEventListener("popstate", follow);
    return () => {
      window.removeEventListener("hashchange", follow);
      window.removeEventListener("popstate", follow);
    };
  }, []);
  return (
    <section className="settings-section" aria-labelledby="settings-about-title">
      <h1 id="settings-about-title">{T.aboutHeading}</h1>
      <div className="settings-row">
        <span>{T.versionLabel}</span>
        <span className="settings-version">{kAppVersion}</span>
      </div>
      <details
        id={kShortcutsAnchor}
        className="settings-shortcuts"
        open={open}
        onToggle={(event) => setOpen(event.currentTarget.open)}
      >
        <summary>{T.shortcutsHeading}</summary>
        <table>
          <thead>
            <tr>
              {T.shortcutsColumns.map((column) => (
                <th key={column} scope="col">
                  {column}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {SettingsShortcuts.map((row) => (
              <tr key={row.action}>
                <td>{row.action}</td>
                <td>{row.mac}</td>
                <td>{row.other}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </details>
      <nav className="settings-links" aria-label="Legal">
        {kLegalLinks.map((link) => (
          <Link key={link.href} prefetch={false} href={link.href}>
            {link.label}
          </Link>
        ))}
      </nav>
    </section>
  );
}
