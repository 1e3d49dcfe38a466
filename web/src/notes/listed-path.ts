// The listing's fast form of the folder-path rule (`isFolderRelativePath` in roots/doc-id.ts):
// one regular expression instead of a split per path, for the 100,000 paths of a large folder's
// every listing. It must answer exactly as the rule does; its test checks the two agree.

const kNoIdPath = /^\/|\\|\0|^[A-Za-z]:|(?:^|\/)(?:\.\.?)?(?:\/|$)/;

export function isListedFolderPath(path: string): boolean {
  return !kNoIdPath.test(path);
}
