// The document model as a page exposes it to the end-to-end checks: nothing on screen uses the
// model yet, so the checks load it and call it through this one property of the window.
//
//     const model = await window.__ORVANE_DOCMODEL__.load();   // fetches the chunk on first use
//     window.__ORVANE_DOCMODEL__.state();                       // "idle" | "loading" | "loaded"

import { loadDocModel, type DocModel } from "./index";

export const kDocModelHook = "__ORVANE_DOCMODEL__";

export type DocModelHook = { load(): Promise<DocModel>; state(): "idle" | "loading" | "loaded" };

export function exposeDocModel(target: object): void {
  if (kDocModelHook in target) return;
  const hook: DocModelHook = { load: () => loadDocModel(), state: () => loadDocModel.state() };
  Object.defineProperty(target, kDocModelHook, { value: Object.freeze(hook), configurable: false });
}
