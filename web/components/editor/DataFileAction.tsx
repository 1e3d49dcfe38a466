"use client";

import { useState } from "react";

export const kDataFileTexts = {
  label: "File action",
  format: "Format",
  keep: "Keep original",
  unavailable: "Format unavailable",
} as const;

/** Above a data file: the choice to format it, and the button that does. A code file only says it is kept. */
export function DataFileAction({
  kind,
  unavailable,
  onFormat,
}: {
  kind: "data" | "code";
  unavailable: boolean;
  onFormat(): void;
}) {
  const [choice, setChoice] = useState<"format" | "keep">("format");
  if (kind === "code") return <div className="file-action">{kDataFileTexts.keep}</div>;
  if (unavailable)
    return (
      <div className="file-action" role="status">
        {kDataFileTexts.unavailable}
      </div>
    );
  return (
    <div className="file-action">
      <label>
        <span className="visually-hidden">{kDataFileTexts.label}</span>
        <select
          aria-label={kDataFileTexts.label}
          value={choice}
          onChange={(event) => setChoice(event.target.value as "format" | "keep")}
        >
          <option value="format">{kDataFileTexts.format}</option>
          <option value="keep">{kDataFileTexts.keep}</option>
        </select>
      </label>
      <button type="button" disabled={choice !== "format"} onClick={onFormat}>
        {kDataFileTexts.format}
      </button>
    </div>
  );
}
