// Private-use markers in note text (U+E200 … U+E203): a run from U+E200 to the next U+E201 on
// the same line, or any one of the four alone. They carry no meaning for the block editor.

const kMarkerRun = /\uE200[^\uE201\n]*\uE201|[\uE200-\uE203]/g;

export function stripMarkers(text: string): string {
  return text.replace(kMarkerRun, "");
}
