// The document model's entry: blocks from and to Markdown, HTML rendering, paste normalising,
// export warnings and note records. The model and its libraries are a chunk of their own, loaded
// on first use:
//
//     const model = await loadDocModel();
//     const html = await model.toHtml(markdown);

import { createModuleLoader } from "./loader";

export type DocModel = typeof import("./model");
export type * from "./types";
export { kLoadFailedText } from "./loader";

export const loadDocModel = createModuleLoader<DocModel>(() => import("./model"));
export { exposeDocModel } from "./page-hook";
export type { NoteRecord } from "./types";

// The unified pipeline (HTML, paste normalising) in this thread, for callers that cannot wait on
// the model's worker. Its libraries are the model's chunk, so it too is fetched on first use.
export type Pipeline = typeof import("./pipeline");
export const importPipeline = (): Promise<Pipeline> => import("./pipeline");

// The synchronous parts: plain code over strings, without the pipeline's libraries.
export { stemOf, titleOfName } from "./doc-tree";
export { deriveTitle } from "./title";
export { newDoc, remoteWins, touchDoc } from "./records";
export { fromMarkdown, fromMarkdownWithSpans, type LineSpan } from "./block-reader";
export { toMarkdown } from "./block-writer";
export { escapeWikiText } from "./inline-writer";
export { isSafeUrl } from "./url-safety";
export {
  closesFence,
  detailsOpen,
  isDetailsClose,
  kFenceOpen,
  kHeading,
  kMathLine,
} from "./line-shapes";
