// What the page's engines report differently from the standard, answered here in its standard
// form so that no other module tests for an engine.
//
// WebKitGTK gives some chords no key value: Ctrl+Shift+Tab arrives as `key: "Unidentified"`
// with `code: "Tab"` (GTK turns Shift+Tab into its own key, which WebKit cannot name under
// Ctrl). Where the key is unidentified, the key is read from the physical key's code, as it
// stands on a US keyboard.

export interface KeyIdentity {
  key: string;
  code?: string;
}

const kUnidentified = "Unidentified";

/** Codes whose name is the key's own name. */
const kNamedCodes = new Set([
  "Tab",
  "Enter",
  "Escape",
  "Backspace",
  "Delete",
  "Home",
  "End",
  "PageUp",
  "PageDown",
  "ArrowLeft",
  "ArrowRight",
  "ArrowUp",
  "ArrowDown",
]);

/** Codes of the punctuation keys, with the character each types unshifted. */
const kPunctuationCodes: Readonly<Record<string, string>> = {
  Backquote: "`",
  Minus: "-",
  Equal: "=",
  BracketLeft: "[",
  BracketRight: "]",
  Backslash: "\\",
  Semicolon: ";",
  Quote: "'",
  Comma: ",",
  Period: ".",
  Slash: "/",
  Space: " ",
};

function keyOfCode(code: string): string | null {
  if (kNamedCodes.has(code)) return code;
  const letter = /^Key([A-Z])$/.exec(code);
  if (letter) return letter[1]!.toLowerCase();
  const digit = /^Digit([0-9])$/.exec(code);
  if (digit) return digit[1]!;
  return kPunctuationCodes[code] ?? null;
}

/** The event's key; where the engine could not name it, the key its code stands for. */
export function keyOf(event: KeyIdentity): string {
  if (event.key !== kUnidentified || !event.code) return event.key;
  return keyOfCode(event.code) ?? event.key;
}
