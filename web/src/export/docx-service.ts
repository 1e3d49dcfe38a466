// Word files from the online service: the block document is posted to /api/export/docx with the
// account's token; the answer's bytes are the file, and x-export-warnings carries the warnings
// as a URI-encoded JSON array.

import type { BlockDocument } from "../docmodel";
import type { DocxService } from "./sources";

export const kDocxPath = "/api/export/docx";
export const kDocxTexts = {
  failed: (detail: string) => `Word export failed (${detail})`,
} as const;

export interface DocxServiceDeps {
  fetch: typeof fetch;
  /** The service's address for a path (the online layer resolves it). */
  serviceUrl(path: string): string;
}

function warningsOf(header: string | null): string[] {
  if (!header) return [];
  try {
    const list: unknown = JSON.parse(decodeURIComponent(header));
    return Array.isArray(list)
      ? list.filter((item): item is string => typeof item === "string")
      : [];
  } catch {
    return [];
  }
}

export function createDocxService(deps: DocxServiceDeps): DocxService {
  return {
    async convert(doc: BlockDocument, title: string, accessToken: string) {
      const response = await deps.fetch(deps.serviceUrl(kDocxPath), {
        method: "POST",
        headers: { "content-type": "application/json", authorization: `Bearer ${accessToken}` },
        body: JSON.stringify({ blocks: doc, title }),
      });
      if (!response.ok) {
        let detail = "";
        try {
          const body = (await response.json()) as { detail?: unknown; code?: unknown };
          detail =
            typeof body?.detail === "string" && body.detail
              ? body.detail
              : typeof body?.code === "string"
                ? body.code
                : "";
        } catch {
          // Not JSON: the status says enough.
        }
        throw kDocxTexts.failed(detail || String(response.status));
      }
      return {
        bytes: new Uint8Array(await response.arrayBuffer()),
        warnings: warningsOf(response.headers.get("x-export-warnings")),
      };
    },
  };
}
