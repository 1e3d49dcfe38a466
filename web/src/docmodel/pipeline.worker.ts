// The Markdown pipeline's worker: one request at a time, answered by id. Whatever the libraries
// throw (a stack overflow on deep nesting, say) goes back as the failure's text.

import { runPipeline, type PipelineRequest } from "./pipeline";

type Scope = {
  onmessage: ((event: MessageEvent<{ id: number; request: PipelineRequest }>) => void) | null;
  postMessage(message: unknown): void;
};
const scope = globalThis as unknown as Scope;

scope.onmessage = (event) => {
  const { id, request } = event.data;
  runPipeline(request).then(
    (value) => scope.postMessage({ id, ok: true, value }),
    (error: unknown) =>
      scope.postMessage({
        id,
        ok: false,
        error: error instanceof Error ? error.message : String(error),
      }),
  );
};
