// The "Format" action of data files: JSON re-printed by our own tokenizer, YAML re-printed from
// its parsed documents with comments and number spellings kept, TOML, CSV and XML checked only.
// The YAML, TOML and XML libraries are loaded on first use.

import { fileExtension, fileKind } from "../base/file-kinds";
import type { ScalarTag, Tags } from "yaml";
import { csvQuoteError } from "./csv-check";
import { formatJson } from "./json-format";

export type FormatResult =
  { ok: true; body: string; changed: boolean } | { ok: false; line: number; column: number };

/** 1-based line and column of an offset. */
export function lineColumnAt(text: string, offset: number): { line: number; column: number } {
  const before = text.slice(0, Math.max(0, Math.min(offset, text.length)));
  const lines = before.split(/\r\n|\r|\n/);
  return { line: lines.length, column: lines[lines.length - 1]!.length + 1 };
}

const failAt = (line: number, column: number): FormatResult => ({
  ok: false,
  line: Math.max(1, line),
  column: Math.max(1, column),
});
const unchanged = (text: string): FormatResult => ({ ok: true, body: text, changed: false });
const result = (text: string, body: string): FormatResult => ({
  ok: true,
  body,
  changed: body !== text,
});

async function formatYaml(text: string): Promise<FormatResult> {
  const YAML = await import("yaml");
  // Numbers are written back exactly as they were spelled ("0x1F", "1.0", "1e3").
  const keepSpelling = (tags: Tags): Tags =>
    tags.map((tag) => {
      if (typeof tag !== "object" || !("test" in tag) || typeof tag.stringify !== "function")
        return tag;
      if (tag.tag !== "tag:yaml.org,2002:int" && tag.tag !== "tag:yaml.org,2002:float") return tag;
      const stringify = tag.stringify.bind(tag);
      return {
        ...tag,
        stringify: (
          item: Parameters<NonNullable<ScalarTag["stringify"]>>[0],
          ctx: Parameters<NonNullable<ScalarTag["stringify"]>>[1],
          onComment?: () => void,
          onChompKeep?: () => void,
        ) => {
          const source = (item as { source?: unknown }).source;
          return typeof source === "string" && source !== ""
            ? source
            : stringify(item, ctx, onComment, onChompKeep);
        },
      } as ScalarTag;
    });
  const docs = YAML.parseAllDocuments(text, {
    keepSourceTokens: true,
    intAsBigInt: true,
    customTags: keepSpelling,
  });
  const list = Array.isArray(docs) ? docs : [];
  if (!Array.isArray(docs)) return failAt(1, 1);
  for (const doc of list) {
    const error = doc.errors[0];
    if (!error) continue;
    const position = error.linePos?.[0];
    if (position) return failAt(position.line, position.col);
    const at = lineColumnAt(text, error.pos[0]);
    return failAt(at.line, at.column);
  }
  const body = list.map((doc) => doc.toString({ indent: 2, lineWidth: 0 })).join("");
  return result(text, body);
}

async function checkToml(text: string): Promise<FormatResult> {
  const { parse, TomlError } = await import("smol-toml");
  try {
    parse(text);
    return unchanged(text);
  } catch (error) {
    if (error instanceof TomlError) return failAt(error.line, error.column);
    return failAt(1, 1);
  }
}

async function checkXml(text: string): Promise<FormatResult> {
  const { XMLValidator } = await import("fast-xml-parser");
  const verdict = XMLValidator.validate(text, { allowBooleanAttributes: false });
  if (verdict === true) return unchanged(text);
  return failAt(verdict.err.line, verdict.err.col);
}

/** Formats or checks a data file's text; a failure names where the first error is. */
export async function formatDataFile(path: string, text: string): Promise<FormatResult> {
  if (fileKind(path) !== "data") return failAt(1, 1);
  const ext = fileExtension(path);
  switch (ext) {
    case "json": {
      const json = formatJson(text);
      if (json.ok) return result(text, json.body);
      const at = lineColumnAt(text, json.offset);
      return failAt(at.line, at.column);
    }
    case "yaml":
    case "yml":
      return formatYaml(text);
    case "toml":
      return checkToml(text);
    case "csv": {
      const offset = csvQuoteError(text);
      if (offset === null) return unchanged(text);
      const at = lineColumnAt(text, offset);
      return failAt(at.line, at.column);
    }
    default:
      return checkXml(text);
  }
}
