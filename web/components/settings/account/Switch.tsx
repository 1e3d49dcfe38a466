"use client";

// An on/off switch with its label, and a state text where the value is not known yet.

export function Switch({
  label,
  on,
  disabled,
  stateText,
  onChange,
}: {
  label: string;
  on: boolean;
  disabled: boolean;
  /** Shown instead of the switch's own state ("Loading…", "Unavailable"). */
  stateText?: string | null;
  onChange(next: boolean): void;
}) {
  return (
    <div className="settings-pair settings-switch-row">
      <span>{label}</span>
      <span className="settings-switch-side">
        {stateText && <span className="auth-muted">{stateText}</span>}
        <button
          type="button"
          role="switch"
          aria-label={label}
          aria-checked={on}
          disabled={disabled}
          className={on ? "settings-switch settings-switch-on" : "settings-switch"}
          onClick={() => onChange(!on)}
        >
          <span className="settings-switch-knob" />
        </button>
      </span>
    </div>
  );
}
