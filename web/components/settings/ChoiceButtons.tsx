"use client";

// A row of pressed-state buttons, one of which is the current choice.

export function ChoiceButtons<V extends string>({
  label,
  choices,
  value,
  onChoose,
}: {
  label: string;
  choices: readonly { value: V; label: string }[];
  value: V;
  onChoose: (value: V) => void;
}) {
  return (
    <div className="settings-row" role="group" aria-label={label}>
      <span>{label}</span>
      <span className="settings-choices">
        {choices.map((choice) => (
          <button
            key={choice.value}
            type="button"
            aria-pressed={choice.value === value}
            onClick={() => onChoose(choice.value)}
          >
            {choice.label}
          </button>
        ))}
      </span>
    </div>
  );
}
