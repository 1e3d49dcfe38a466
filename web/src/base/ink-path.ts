// Where a PDF's ink lives: one JSON file per PDF in the folder root's hidden ink folder, named
// after the PDF's path with its folders flattened. The rename handling of the folder note store
// uses the same function, so ink follows its PDF.
//
// The flattening is the stored format and cannot change: "a/b.pdf" and "a__b.pdf" share one ink
// file, and a deep path can give a name longer than a file system allows (its write then fails).

export const kInkFolder = ".orvane4/ink/";

export function inkPathFor(relativePath: string): string {
  return `${kInkFolder}${relativePath.split("/").join("__")}.json`;
}
