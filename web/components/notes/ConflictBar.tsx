"use client";

export const kChangedOnDiskText = "This note was changed on disk.";
export const kEditedElsewhereText = "This note was edited in another app.";
export const kUseDiskLabel = "Use disk version";
export const kKeepMineLabel = "Keep my version";

interface ConflictBarProps {
  phone: boolean;
  onUseDisk(): void;
  onKeepMine(): void;
}

/** Shown above the note while its file changed on disk since the editor last saw it. */
export function ConflictBar({ phone, onUseDisk, onKeepMine }: ConflictBarProps) {
  return (
    <div role="alert" className="conflict-bar">
      <span>{phone ? kEditedElsewhereText : kChangedOnDiskText}</span>
      <button type="button" onClick={onUseDisk}>
        {kUseDiskLabel}
      </button>
      <button type="button" onClick={onKeepMine}>
        {kKeepMineLabel}
      </button>
    </div>
  );
}
