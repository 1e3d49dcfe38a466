// Private-use markers: the app writes U+E200 … U+E203 into note text to tag spans. A run from
// U+E200 to the next U+E201 on the same line is one marker; any other of the four characters is
// a marker alone. They are never shown and the cursor never stops inside one.

const kMarker = /\uE200[^\uE201\n]*\uE201|[\uE200-\uE203]/g;

/** The markers in `text`, as offsets from its start. */
export function markerRanges(text: string): { from: number; to: number }[] {
  const out: { from: number; to: number }[] = [];
  if (!/[\uE200-\uE203]/.test(text)) return out;
  for (const match of text.matchAll(kMarker))
    out.push({ from: match.index, to: match.index + match[0].length });
  return out;
}
