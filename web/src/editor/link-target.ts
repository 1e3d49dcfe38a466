// What a Ctrl-click on a link's target opens. Web addresses open in the system browser, a bare
// "www." host gets "https://", mail addresses go to the mail program; a target without a scheme
// points inside the notes and opens nothing here, and every other scheme (javascript:, data:,
// file:, ...) opens nothing at all.

export type LinkOpening = { open: string } | { open: null };

const kScheme = /^([a-z][a-z0-9+.-]*):/i;

export function linkOpening(rawTarget: string): LinkOpening {
  let target = rawTarget.trim();
  if (target.startsWith("<") && target.endsWith(">")) target = target.slice(1, -1).trim();
  if (target === "") return { open: null };
  if (/^https?:\/\/[^\s]/i.test(target)) return { open: target };
  if (/^www\.[^\s]/i.test(target)) return { open: `https://${target}` };
  const scheme = kScheme.exec(target)?.[1]?.toLowerCase();
  if (scheme === "mailto" && target.length > "mailto:".length) return { open: target };
  return { open: null };
}
