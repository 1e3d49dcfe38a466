// The menu ids the note surface handles. The formatting ids run a command on the editor's state;
// the others ask the surface to open something (the table dialog, find, the source view) or to
// save. The keys, the formatting bar and the native menu all come through here.

import {
  headingToggle,
  insertDivider,
  kLinePrefixes,
  linePrefixToggle,
  linkFromSelection,
  wrapToggle,
  type Command,
} from "./commands";

export const kFormatCommands: Readonly<Record<string, Command>> = {
  "fmt:h1": headingToggle(1),
  "fmt:h2": headingToggle(2),
  "fmt:h3": headingToggle(3),
  "fmt:p": headingToggle(0),
  "fmt:bold": wrapToggle("**", "StrongEmphasis"),
  "fmt:italic": wrapToggle("*", "Emphasis"),
  // Strikethrough is not in the grammar: "~~" toggles by its text alone.
  "fmt:strike": wrapToggle("~~", null),
  "fmt:code": wrapToggle("`", "InlineCode"),
  "fmt:link": linkFromSelection,
  "fmt:bullet": linePrefixToggle(kLinePrefixes.bullet.pattern, kLinePrefixes.bullet.prefix),
  "fmt:numbered": linePrefixToggle(kLinePrefixes.numbered.pattern, kLinePrefixes.numbered.prefix),
  "fmt:todo": linePrefixToggle(kLinePrefixes.todo.pattern, kLinePrefixes.todo.prefix),
  "fmt:quote": linePrefixToggle(kLinePrefixes.quote.pattern, kLinePrefixes.quote.prefix),
  "fmt:divider": insertDivider,
};

/** Ids that the surface itself answers, beyond the formatting commands. */
export type SurfaceAction = "insert-table" | "find-note" | "toggle-source" | "save";
export const kSurfaceActions: readonly SurfaceAction[] = [
  "insert-table",
  "find-note",
  "toggle-source",
  "save",
];

export function isSurfaceAction(id: string): id is SurfaceAction {
  return (kSurfaceActions as readonly string[]).includes(id);
}

export const isNoteSurfaceMenuId = (id: string): boolean =>
  id in kFormatCommands || isSurfaceAction(id);
