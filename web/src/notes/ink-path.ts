// Where a PDF's ink annotations live inside its folder: one JSON file per PDF under
// `.orvane4/ink/`, named by the PDF's path with every "/" written "__". The PDF viewer owns the
// file's contents; the note store only moves it when the PDF is renamed.

export const kInkFolder = ".orvane4/ink/";

export function inkPathFor(relativePath: string): string {
  return `${kInkFolder}${relativePath.split("/").join("__")}.json`;
}
