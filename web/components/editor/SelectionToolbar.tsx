"use client";

// The small bar above a selection of up to nine lines: bold, italic, code and link.

export const kSelectionToolbarButtons = [
  { glyph: "B", title: "Bold", marker: "**" },
  { glyph: "I", title: "Italic", marker: "*" },
  { glyph: "<>", title: "Code", marker: "`" },
  { glyph: "Link", title: "Link", marker: null },
] as const;

export const kSelectionToolbarMaxLines = 9;

export function SelectionToolbar({
  top,
  left,
  onWrap,
  onLink,
}: {
  top: number;
  left: number;
  onWrap(marker: string): void;
  onLink(): void;
}) {
  return (
    <div
      className="selection-toolbar"
      role="toolbar"
      aria-label="Selection"
      style={{ top, left }}
      onMouseDown={(event) => event.preventDefault()}
    >
      {kSelectionToolbarButtons.map((button) => (
        <button
          key={button.title}
          type="button"
          title={button.title}
          onClick={() => (button.marker ? onWrap(button.marker) : onLink())}
        >
          {button.glyph}
        </button>
      ))}
    </div>
  );
}
