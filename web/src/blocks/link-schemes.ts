// Which link targets the block editor keeps as links. Everything else (javascript:, data:,
// file:, vbscript:, unknown schemes) stays text, in typed and pasted links and embed addresses.

export const kMentionPrefix = "orvane4://mention/";
export const kAttachmentPrefix = "attachment://";

const kAllowedSchemes = new Set(["http:", "https:", "mailto:"]);

/** Whether a target may stay a clickable link. Relative targets and fragments are fine. */
export function isSafeLinkTarget(target: string): boolean {
  // Browsers ignore these when they read a scheme: "java\tscript:" is still javascript:.
  const cleaned = target.replace(/[\u0000-\u0020\u007f-\u009f]/g, "");
  if (cleaned.startsWith(kAttachmentPrefix) || cleaned.startsWith(kMentionPrefix)) return true;
  const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(cleaned);
  // No scheme: a path or fragment of this page, or "//host", which keeps the page's own scheme.
  if (!scheme) return true;
  return kAllowedSchemes.has(scheme[1]!.toLowerCase() + ":");
}
