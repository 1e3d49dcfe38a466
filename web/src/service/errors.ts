// The one failure shape of every call to the online service: the service's own error object
// ({status, code, message, details}), or one made here in the same shape for a request that never
// got an answer. Calls answer a value or such a failure; nothing throws to the caller.

export interface ServiceError {
  /** The HTTP status; 0 when no answer arrived (network, aborted, unreadable settings). */
  status: number;
  /** The service's code (a SQLSTATE such as 42P01, or one of its sign-in codes), or one of ours. */
  code: string;
  message: string;
  details: string | null;
}

export type ServiceResult<T> = { ok: true; value: T } | { ok: false; error: ServiceError };

/** No answer arrived: the network failed or the request was aborted. */
export const kNetworkErrorCode = "network_error";
/** An answer arrived but was not the JSON it should be. */
export const kBadAnswerCode = "bad_answer";
/** The call needs a signed-in session and there is none. */
export const kNoSessionCode = "no_session";
export const kNoSessionText = "Not signed in";

export function succeed<T>(value: T): ServiceResult<T> {
  return { ok: true, value };
}

export function failWith<T = never>(
  status: number,
  code: string,
  message: string,
  details: string | null = null,
): ServiceResult<T> {
  return { ok: false, error: { status, code, message, details } };
}

/** The message of anything thrown by the platform (fetch, crypto), for a failure value. */
export function thrownText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * A failure answer's body read as the service's error object. Bodies of other shapes (a proxy's
 * page, the web API's `{error: "code"}`) still give a status, a code and a message.
 */
export function errorFromAnswer(status: number, body: unknown, fallbackText: string): ServiceError {
  const record =
    body !== null && typeof body === "object" ? (body as Record<string, unknown>) : undefined;
  const text = (key: string) => {
    const value = record?.[key];
    return typeof value === "string" && value.length > 0 ? value : null;
  };
  const code = text("code") ?? text("error") ?? text("error_code") ?? String(status);
  const message = text("message") ?? text("error_description") ?? text("msg") ?? fallbackText;
  const detailsValue = record?.details;
  const details =
    typeof detailsValue === "string"
      ? detailsValue
      : detailsValue === undefined || detailsValue === null
        ? null
        : JSON.stringify(detailsValue);
  return { status, code, message, details };
}
