"use client";

// Data and privacy: how to export a note, the whole-account export through the editor's export
// dialog, and the privacy policy.

import Link from "next/link";
import { EXPORT_FORMATS } from "@/src/export/formats";
import { exportNoteText, kAccountTexts as t } from "@/src/settings";

const kFormatNames = EXPORT_FORMATS.map((format) => format.label);

export function ExportBlock({
  desktop,
  exportEverything,
}: {
  desktop: boolean;
  /** Opens the export dialog on everything as an Obsidian vault; null until the editor is ready. */
  exportEverything: (() => void) | null;
}) {
  // The desktop shell's dialog writes only PDFs: a vault archive cannot be saved from it.
  const title = desktop ? t.exportDesktop : exportEverything ? undefined : t.exportNotReady;
  return (
    <section className="settings-card auth-card" aria-labelledby="export-title">
      <h2 id="export-title">{t.exportHeading}</h2>
      <h3>{t.exportNote}</h3>
      <p className="auth-muted">{exportNoteText(kFormatNames)}</p>
      <h3>{t.exportEverything}</h3>
      <button
        type="button"
        disabled={desktop || !exportEverything}
        title={title}
        onClick={() => exportEverything?.()}
      >
        {t.exportEverythingButton}
      </button>
      <p className="auth-muted">{t.exportEverythingNote}</p>
      <h3>{t.whatWeStore}</h3>
      <p>
        <Link prefetch={false} href={t.privacyPath}>
          {t.privacyPolicy}
        </Link>
      </p>
    </section>
  );
}
