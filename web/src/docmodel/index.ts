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
export { stemOf, titleOfName } from "./doc-tree";
export { deriveTitle } from "./title";
export { exposeDocModel } from "./page-hook";
export type { NoteRecord } from "./types";
