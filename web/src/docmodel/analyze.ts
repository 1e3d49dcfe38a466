// Export warnings: what of a Markdown tree a target format may show differently or lose.

import type { Root } from "mdast";
import type { NormalizeFinding } from "./types";
import { walk } from "./tree-walk";

export const PROFILES = Object.freeze({
  word: Object.freeze({ pandocTo: "docx", ext: "docx" }),
  pdf: Object.freeze({ pandocTo: "pdf", ext: "pdf", pdfEngine: "typst" }),
  html: Object.freeze({ pandocTo: "html", ext: "html" }),
  markdown: Object.freeze({ pandocTo: "gfm", ext: "md" }),
  notion: Object.freeze({ ext: "json" }),
});

export type ProfileName = keyof typeof PROFILES;

export const kAnalyzeTexts = {
  wideTable: "Wide table (7+ columns) — columns may be clipped in PDF.",
  notionFootnotes: "Notion does not support footnotes — move them to an endnote.",
  rawHtml: "Raw HTML found — it may not render in the target format.",
  remoteImage: "Remote image link — it may be dropped when embedded.",
  codeWithoutLanguage: "Code block without a language (no effect on rendering).",
} as const;

export function analyze(tree: Root, target: ProfileName | string): NormalizeFinding[] {
  const found: NormalizeFinding[] = [];
  let footnoteSeen = false;
  for (const node of walk<{ type: string }>(tree)) {
    switch (node.type) {
      case "table": {
        const firstRow = (node as { children?: { children?: unknown[] }[] }).children?.[0];
        if ((firstRow?.children?.length ?? 0) > 6) {
          found.push({
            category: "table",
            severity: "review",
            message: kAnalyzeTexts.wideTable,
            autoFixable: false,
          });
        }
        break;
      }
      case "footnoteDefinition":
      case "footnoteReference":
        if (target === "notion" && !footnoteSeen) {
          footnoteSeen = true;
          found.push({
            category: "footnote",
            severity: "loss",
            message: kAnalyzeTexts.notionFootnotes,
            autoFixable: false,
          });
        }
        break;
      case "html":
        found.push({
          category: "other",
          severity: "review",
          message: kAnalyzeTexts.rawHtml,
          autoFixable: false,
        });
        break;
      case "image": {
        const url = String((node as { url?: string }).url ?? "");
        if (url.startsWith("http://") || url.startsWith("https://")) {
          found.push({
            category: "image",
            severity: "review",
            message: kAnalyzeTexts.remoteImage,
            autoFixable: false,
          });
        }
        break;
      }
      case "code":
        if (!(node as { lang?: string | null }).lang) {
          found.push({
            category: "codeFence",
            severity: "safe",
            message: kAnalyzeTexts.codeWithoutLanguage,
            autoFixable: false,
          });
        }
        break;
    }
  }
  const seen = new Set<string>();
  return found.filter((finding) => {
    const key = `${finding.category}\u0000${finding.severity}\u0000${finding.message}`;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}
