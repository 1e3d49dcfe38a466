// Loading a module on first use. The import's promise is kept for the page's life; a failed
// load is forgotten, so the next use tries again.

export const kLoadFailedText = "The document model could not be loaded: ";

export type ModuleLoader<T> = (() => Promise<T>) & { state(): "idle" | "loading" | "loaded" };

export function createModuleLoader<T>(importModule: () => Promise<T>): ModuleLoader<T> {
  let kept: Promise<T> | null = null;
  let loaded = false;
  const load = () => {
    kept ??= importModule().then(
      (module) => {
        loaded = true;
        return module;
      },
      (error: unknown) => {
        kept = null;
        throw kLoadFailedText + (error instanceof Error ? error.message : String(error));
      },
    );
    return kept;
  };
  return Object.assign(load, {
    state: () => (loaded ? "loaded" : kept ? "loading" : "idle") as "idle" | "loading" | "loaded",
  });
}
