// The document model as one module: pages load it on first use through `loadDocModel` (index.ts).

import { createPipelineRunner, type PipelineWorker } from "./pipeline-runner";
import {
  runPipeline,
  type NormalizeOptions,
  type NormalizeResult,
  type ToHtmlOptions,
} from "./pipeline";

export { fromMarkdown, fromMarkdownWithSpans } from "./block-reader";
export { toMarkdown } from "./block-writer";
export { escapeMarkdownText, escapeWikiText } from "./inline-writer";
export { KEEP_TYPES, isKeepType, keepMarker } from "./keep-markers";
export { PROFILES, analyze, kAnalyzeTexts, type ProfileName } from "./analyze";
export { deriveTitle } from "./title";
export { newDoc, touchDoc, mergeDocs, genId } from "./records";
export { buildDocTree, stemOf, titleOfName, type DocTreeNode } from "./doc-tree";
export {
  extractRefs,
  buildVaultRefIndex,
  type NoteLink,
  type NoteRefs,
  type RefFile,
  type VaultRefIndex,
} from "./refs";
export {
  kNormalizeTexts,
  type NormalizeOptions,
  type NormalizeResult,
  type ToHtmlOptions,
} from "./pipeline";
export { kPipelineTexts } from "./pipeline-runner";
export type * from "./types";

function makeWorker(): PipelineWorker {
  // Written out in full so the bundler emits the worker as its own module chunk.
  return new Worker(new URL("./pipeline.worker.ts", import.meta.url), {
    type: "module",
  }) as unknown as PipelineWorker;
}

const run = createPipelineRunner({
  makeWorker: typeof Worker === "function" ? makeWorker : undefined,
  direct: runPipeline,
});

/** Markdown to an HTML fragment; unsafe link and image addresses are removed. */
export async function toHtml(markdown: string, options: ToHtmlOptions = {}): Promise<string> {
  return (await run({ op: "toHtml", text: markdown, options })) as string;
}

/** Pasted text (or, with `fromHtml`, an HTML fragment) to tidy Markdown and what was changed. */
export async function normalize(
  text: string,
  options: NormalizeOptions = {},
): Promise<NormalizeResult> {
  return (await run({ op: "normalize", text, options })) as NormalizeResult;
}
