// Test doubles for the export paths: an open note, a status line that records, and downloads.

import type { Download, OpenNote, OpenNoteSource, StatusLine } from "./sources";

export interface RecordedStatus extends StatusLine {
  readonly shown: { text: string; holdMs?: number; action?: string; after?: string }[];
  readonly cleared: number;
}

export function recordingStatus(): RecordedStatus {
  const shown: RecordedStatus["shown"] = [];
  let cleared = 0;
  return {
    shown,
    get cleared() {
      return cleared;
    },
    show(text, options = {}) {
      shown.push({
        text,
        holdMs: options.holdMs,
        action: options.action?.label,
        after: options.after,
      });
    },
    clear() {
      cleared++;
    },
  };
}

export function openNoteSource(
  text: string,
  note: OpenNote | null = null,
): OpenNoteSource & { focused: number; flushed: number } {
  const source = {
    focused: 0,
    flushed: 0,
    openNote: () => note,
    currentText: () => text,
    flushPendingSave: async () => {
      source.flushed++;
    },
    focusEditor: () => {
      source.focused++;
    },
  };
  return source;
}

export function recordingDownloads(): Download & {
  files: { name: string; type: string; text: string }[];
} {
  const files: { name: string; type: string; text: string }[] = [];
  const download = ((name: string, type: string, data: Blob | Uint8Array | string) => {
    files.push({
      name,
      type,
      text:
        typeof data === "string"
          ? data
          : data instanceof Uint8Array
            ? new TextDecoder().decode(data)
            : "[blob]",
    });
  }) as Download & { files: typeof files };
  download.files = files;
  return download;
}
