// One call of the settings pages to the online service, answered the way every settings block
// reads it: the value, "unconfigured" (the service lacks the table, procedure or schema, so the
// block hides or explains the feature), or the failure's text. Nothing throws to the caller.

import { isUnconfigured, type ServiceClient, type ServiceError } from "../service/index";

export type OnlineAnswer<T> =
  { kind: "value"; value: T } | { kind: "unconfigured" } | { kind: "error"; message: string };

export const kUnexpectedAnswerText = "The service answered in an unexpected form.";
export const kNoServiceText = "The online service is not available in this build.";

export const valueOf = <T>(value: T): OnlineAnswer<T> => ({ kind: "value", value });
export const failureOf = (message: string): OnlineAnswer<never> => ({ kind: "error", message });

/** A failure of the service as a settings answer. */
export function answerOfError(error: ServiceError): OnlineAnswer<never> {
  return isUnconfigured(error) ? { kind: "unconfigured" } : failureOf(error.message);
}

/**
 * Calls a remote procedure with the signed-in session and reads its answer with `read`, which
 * answers null for a shape the page cannot use.
 */
export async function callProcedure<T>(
  client: ServiceClient | null,
  name: string,
  args: Record<string, unknown>,
  read: (value: unknown) => T | null,
): Promise<OnlineAnswer<T>> {
  if (!client) return failureOf(kNoServiceText);
  const answer = await client.rpc(name, args);
  if (!answer.ok) return answerOfError(answer.error);
  const value = read(answer.value);
  return value === null ? failureOf(kUnexpectedAnswerText) : valueOf(value);
}

// Readers of the answers' plain shapes.
export type Json = Record<string, unknown>;
export const isRecord = (value: unknown): value is Json =>
  value !== null && typeof value === "object" && !Array.isArray(value);
export const readBoolean = (value: unknown): boolean | null =>
  typeof value === "boolean" ? value : null;
export const textOr = (value: unknown, fallback: string | null = null): string | null =>
  typeof value === "string" ? value : fallback;
/** A list of rows, each kept only when `row` can read it. */
export function readRows<R>(value: unknown, row: (record: Json) => R | null): R[] | null {
  if (!Array.isArray(value)) return null;
  const rows: R[] = [];
  for (const item of value) {
    const read = isRecord(item) ? row(item) : null;
    if (read !== null) rows.push(read);
  }
  return rows;
}
export const readScopes = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((scope): scope is string => typeof scope === "string") : [];
