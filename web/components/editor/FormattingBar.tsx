"use client";

// The formatting bar at the foot of the note in narrow windows. Its buttons never take the
// focus from the editor: the press is stopped at mousedown.

export const kFormattingBarButtons: readonly { id: string; glyph: string; title: string }[] = [
  { id: "fmt:h1", glyph: "H1", title: "Heading 1" },
  { id: "fmt:h2", glyph: "H2", title: "Heading 2" },
  { id: "fmt:bold", glyph: "B", title: "Bold" },
  { id: "fmt:italic", glyph: "I", title: "Italic" },
  { id: "fmt:bullet", glyph: "•", title: "Bulleted list" },
  { id: "fmt:numbered", glyph: "1.", title: "Numbered list" },
  { id: "fmt:todo", glyph: "☐", title: "To-do list" },
  { id: "fmt:quote", glyph: "❝", title: "Quote" },
  { id: "fmt:code", glyph: "<>", title: "Code" },
  { id: "fmt:link", glyph: "Link", title: "Link" },
  { id: "insert-table", glyph: "▦", title: "Table" },
  { id: "fmt:divider", glyph: "—", title: "Divider" },
];

export const kHideFormattingBar = "Hide formatting bar";
/** Narrower than this many CSS pixels, the bar shows. */
export const kFormattingBarBelowPx = 1280;

export function FormattingBar({
  onCommand,
  onHide,
}: {
  onCommand(id: string): void;
  onHide(): void;
}) {
  return (
    <div
      className="formatting-bar"
      role="toolbar"
      aria-label="Formatting"
      onMouseDown={(event) => event.preventDefault()}
    >
      {kFormattingBarButtons.map((button) => (
        <button
          key={button.id}
          type="button"
          title={button.title}
          aria-label={button.title}
          data-command={button.id}
          onClick={() => onCommand(button.id)}
        >
          {button.glyph}
        </button>
      ))}
      <button
        type="button"
        className="formatting-bar-close"
        title={kHideFormattingBar}
        aria-label={kHideFormattingBar}
        onClick={onHide}
      >
        ×
      </button>
    </div>
  );
}
