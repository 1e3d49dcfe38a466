export declare const kVersionMismatchText: string;
export declare const kWorkerMissingText: string;
export declare const kLibraryMissingText: string;
export declare const kCodeFromTextText: string;
export declare const kSandboxShippedText: string;
export declare function checkPdfAssets(
  scripts: Map<string, string>,
  allPaths: string[],
  workerPath: string,
): string[];
