"use client";

import { useEffect, useRef, useState } from "react";
import {
  disabledReason,
  formatNote,
  initialFormat,
  kDialogTexts,
  subfoldersDisabled,
  titlesForced,
  type AccountView,
} from "@/src/export/dialog-rules";
import type { ExportOutcome, ExportRequest } from "@/src/export/export-run";
import {
  EXPORT_FORMATS,
  EXPORT_SCOPES,
  type ExportFormat,
  type ExportScope,
} from "@/src/export/formats";
import type { AccountCheck } from "@/src/export/sources";
import type { ExportDialogPreset } from "@/src/export/export-commands";

export interface ExportDialogProps {
  desktop: boolean;
  /** The scopes this opener offers, in order; the note surface offers the note and everything. */
  scopes: readonly ExportScope[];
  preset?: ExportDialogPreset;
  account: AccountCheck | null;
  attachmentsAvailable: boolean;
  run(
    request: ExportRequest,
    progress: (label: string, done: number, total: number) => void,
    alive: () => boolean,
    token: string | null,
  ): Promise<ExportOutcome>;
  onClose(): void;
}

type Progress = { label: string; done: number; total: number };

/** The export dialog: scope, format and options, then one run with its progress and outcome. */
export function ExportDialog({
  desktop,
  scopes,
  preset,
  account,
  attachmentsAvailable,
  run,
  onClose,
}: ExportDialogProps) {
  const [accountView, setAccountView] = useState<AccountView>(
    account ? { kind: "checking" } : { kind: "unconfigured" },
  );
  const context = { desktop, account: accountView };
  const [scope, setScope] = useState<ExportScope>(
    preset?.scope && scopes.includes(preset.scope) ? preset.scope : scopes[0]!,
  );
  const [format, setFormat] = useState<ExportFormat>(() => initialFormat(preset?.format, context));
  const [subfolders, setSubfolders] = useState(true);
  const [attachments, setAttachments] = useState(false);
  const [useTitles, setUseTitles] = useState(true);
  const [progress, setProgress] = useState<Progress | null>(null);
  const [outcome, setOutcome] = useState<ExportOutcome | null>(null);
  const alive = useRef(true);
  const firstInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    alive.current = true;
    firstInput.current?.focus();
    if (account) {
      void account.check().then(
        (state) => alive.current && setAccountView(state),
        () => alive.current && setAccountView({ kind: "signed-out" }),
      );
    }
    return () => {
      alive.current = false;
    };
  }, [account]);

  const running = progress !== null;
  const reason = disabledReason(format, context);
  const close = () => {
    if (!running) onClose();
  };
  const closeRef = useRef(close);
  closeRef.current = close;

  // Escape closes the dialog wherever the focus is, as long as no run is working.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") closeRef.current();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  const start = async () => {
    setOutcome(null);
    setProgress({ label: kDialogTexts.collecting, done: 0, total: 1 });
    const token = accountView.kind === "signed-in" ? accountView.accessToken : null;
    const result = await run(
      {
        scope,
        format,
        subfolders: !subfoldersDisabled(scope) && subfolders,
        attachments: attachmentsAvailable && attachments,
        useTitles: titlesForced(format) || useTitles,
      },
      (label, done, total) => alive.current && setProgress({ label, done, total }),
      () => alive.current,
      token,
    );
    if (!alive.current || result.ok === "stopped") return;
    setProgress(null);
    setOutcome(result);
  };

  const note = formatNote(format);
  return (
    <div
      className="export-backdrop"
      onMouseDown={(event) => event.target === event.currentTarget && close()}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={kDialogTexts.title}
        className="export-dialog"
      >
        <h2>{kDialogTexts.heading}</h2>
        <fieldset className="export-scopes" disabled={running}>
          {scopes.map((id, k) => (
            <label key={id}>
              <input
                ref={k === 0 ? firstInput : undefined}
                type="radio"
                name="export-scope"
                value={id}
                checked={scope === id}
                onChange={() => setScope(id)}
              />
              {EXPORT_SCOPES[id]}
            </label>
          ))}
        </fieldset>
        <fieldset className="export-formats" disabled={running}>
          {EXPORT_FORMATS.map((entry) => {
            const why = disabledReason(entry.id, context);
            return (
              <label
                key={entry.id}
                className="export-format"
                data-format={entry.id}
                aria-disabled={why !== null}
              >
                <input
                  type="radio"
                  name="export-format"
                  value={entry.id}
                  checked={format === entry.id}
                  disabled={why !== null}
                  onChange={() => setFormat(entry.id)}
                />
                <span>{entry.label}</span>
                {why && <small className="export-reason">{why}</small>}
              </label>
            );
          })}
        </fieldset>
        {note && <p className="export-note">{note}</p>}
        <fieldset className="export-options" disabled={running}>
          <label>
            <input
              type="checkbox"
              checked={!subfoldersDisabled(scope) && subfolders}
              disabled={subfoldersDisabled(scope)}
              onChange={(e) => setSubfolders(e.target.checked)}
            />
            {kDialogTexts.subfolders}
          </label>
          {attachmentsAvailable ? (
            <label>
              <input
                type="checkbox"
                checked={attachments}
                onChange={(e) => setAttachments(e.target.checked)}
              />
              {kDialogTexts.attachments}
            </label>
          ) : (
            <p className="export-option-note">{kDialogTexts.attachmentsUnavailable}</p>
          )}
          <label>
            <input
              type="checkbox"
              checked={titlesForced(format) || useTitles}
              disabled={titlesForced(format)}
              onChange={(e) => setUseTitles(e.target.checked)}
            />
            {kDialogTexts.useTitles}
          </label>
          {titlesForced(format) && (
            <p className="export-option-note">{kDialogTexts.vaultUsesTitles}</p>
          )}
        </fieldset>
        {progress && (
          <div className="export-progress" role="status">
            <progress max={Math.max(1, progress.total)} value={progress.done} />
            <span>{progress.label}</span>
          </div>
        )}
        {outcome && outcome.ok === true && (
          <div className="export-done" role="status">
            <p>{outcome.done}</p>
            {outcome.warnings.length > 0 && (
              <ul>
                {outcome.warnings.map((warning) => (
                  <li key={warning}>{warning}</li>
                ))}
              </ul>
            )}
          </div>
        )}
        {outcome && outcome.ok === false && (
          <p className="export-error" role="alert">
            {outcome.error}
          </p>
        )}
        <div className="export-buttons">
          <button type="button" onClick={close} disabled={running}>
            Close
          </button>
          <button
            type="button"
            className="export-start"
            onClick={() => void start()}
            disabled={running || reason !== null}
          >
            {running
              ? kDialogTexts.running
              : format === "pdf"
                ? kDialogTexts.printButton
                : kDialogTexts.exportButton}
          </button>
        </div>
      </div>
    </div>
  );
}
