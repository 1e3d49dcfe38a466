// Which addresses an exported page may link to or load: relative ones and a few schemes. A
// leading space, a control character or a mixed-case "JaVaScRiPt:" does not sneak a script
// address past it: anything with a scheme must start with an allowed prefix, exactly.

const kAllowedStart = /^(?:https?:|mailto:|attachment:|#|\/|\.\/|\.\.\/)/i;

export function isSafeAddress(address: string): boolean {
  const text = String(address ?? "");
  const colon = text.indexOf(":");
  if (colon < 0) return true;
  const slash = text.indexOf("/");
  if (slash >= 0 && slash < colon) return true;
  return kAllowedStart.test(text);
}
