// What a paste into the block editor is turned into before the library sees it. HTML is
// rewritten on an inert document (one made by a DOMParser, which runs no script and loads
// nothing), never through the live page.

import { isSafeLinkTarget } from "./link-schemes";
import { stripMarkers } from "./markers";

const kCurly: Record<string, string> = {
  "\u2018": "'",
  "\u2019": "'",
  "\u201A": "'",
  "\u201B": "'",
  "\u201C": '"',
  "\u201D": '"',
  "\u201E": '"',
  "\u201F": '"',
};
const kCurlyRun = /[\u2018-\u201F]/g;
const straighten = (text: string) => text.replace(kCurlyRun, (quote) => kCurly[quote] ?? quote);

/** The parts of DOMParser the rewrite uses; the page passes its own, tests one of happy-dom. */
export interface HtmlParser {
  parseFromString(html: string, type: "text/html"): Document;
}

/**
 * Heading styles lose font-weight and font-style; code text gets straight quotes; markers go;
 * links and images with a target we do not keep lose it.
 * Answers the rewritten HTML, or null when nothing changed (the paste goes on as it came).
 */
export function rewritePastedHtml(html: string, parser: HtmlParser): string | null {
  const doc = parser.parseFromString(html, "text/html");
  let changed = false;
  for (const heading of Array.from(
    doc.querySelectorAll("h1, h2, h3, h4, h5, h6, h1 *, h2 *, h3 *, h4 *, h5 *, h6 *"),
  )) {
    const style = heading.getAttribute("style");
    if (style === null) continue;
    const kept = style
      .split(";")
      .filter((entry) => entry.trim() !== "" && !/^\s*font-(weight|style)\s*:/i.test(entry))
      .join(";");
    if (kept.trim() === "") heading.removeAttribute("style");
    else heading.setAttribute("style", kept);
    if (heading.getAttribute("style") !== style) changed = true;
  }
  // A link to javascript:, data: or any other scheme we do not keep stays its words.
  for (const anchor of Array.from(doc.querySelectorAll("a[href]"))) {
    if (isSafeLinkTarget(anchor.getAttribute("href") ?? "")) continue;
    anchor.replaceWith(...Array.from(anchor.childNodes));
    changed = true;
  }
  for (const image of Array.from(doc.querySelectorAll("img[src]"))) {
    if (isSafeLinkTarget(image.getAttribute("src") ?? "")) continue;
    image.remove();
    changed = true;
  }
  const walker = doc.createTreeWalker(doc.body, 4 /* NodeFilter.SHOW_TEXT */);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.nodeValue ?? "";
    const inCode = (node.parentElement?.closest("pre, code") ?? null) !== null;
    const next = stripMarkers(inCode ? straighten(text) : text);
    if (next !== text) {
      node.nodeValue = next;
      changed = true;
    }
  }
  return changed ? doc.body.innerHTML : null;
}

const kFenceOpen = /^ {0,3}(`{3,}|~{3,})/;

/** Straight quotes inside code spans of one line of prose. */
function straightenCodeSpans(line: string): string {
  return line.replace(/(`+)([^`]|[^`][\s\S]*?[^`])\1(?!`)/g, (span) => straighten(span));
}

/**
 * Plain text: markers removed, curly quotes straightened inside fenced code and code spans.
 * Answers the text to paste as Markdown, or null when nothing changed.
 */
export function rewritePastedText(text: string): string | null {
  const lines = stripMarkers(text).split("\n");
  let fence: string | null = null;
  const out = lines.map((line) => {
    if (fence !== null) {
      const close = new RegExp(`^ {0,3}${fence[0] === "`" ? "`" : "~"}{${fence.length},}\\s*$`);
      if (close.test(line)) {
        fence = null;
        return line;
      }
      return straighten(line);
    }
    const open = kFenceOpen.exec(line);
    if (open) {
      fence = open[1]!;
      return line;
    }
    return straightenCodeSpans(line);
  });
  const next = out.join("\n");
  return next !== text ? next : null;
}

/** From this many characters on, a paste is large. */
export const kLargePasteChars = 2000;

export const kLargePasteTexts = {
  found: (count: number) =>
    `Pasted ${count.toLocaleString("en-US")} characters. Preview a structured version of this paste.`,
  unmapped:
    "The exact paste range could not be mapped. Select the pasted text to transform it safely.",
  button: "Preview structure",
  dismiss: "×",
} as const;

/**
 * Where a paste landed: the code-point range of `after` that differs from `before`, found by
 * comparing from both ends. Null when the texts are the same.
 */
export function pastedRange(
  before: string,
  after: string,
): { from: number; to: number; text: string } | null {
  const a = Array.from(before);
  const b = Array.from(after);
  let head = 0;
  while (head < a.length && head < b.length && a[head] === b[head]) head++;
  if (head === a.length && head === b.length) return null;
  let tail = 0;
  while (
    tail < a.length - head &&
    tail < b.length - head &&
    a[a.length - 1 - tail] === b[b.length - 1 - tail]
  )
    tail++;
  const to = b.length - tail;
  if (to <= head) return null;
  return { from: head, to, text: b.slice(head, to).join("") };
}
