// Whether a failure says the service lacks the table, procedure or column a feature needs: such
// a feature is "not available yet", never a failure shown to the user. Each feature may add its
// own signs (codes, or fragments of the message) through `extras`.

export const kUnconfiguredCodes: readonly string[] = ["42P01", "42883", "42703"];
export const kUnconfiguredMessage = "does not exist";

export function isUnconfigured(
  error: { code?: unknown; message?: unknown } | string | null | undefined,
  extras: readonly string[] = [],
): boolean {
  if (error === null || error === undefined) return false;
  const code = typeof error === "string" ? "" : typeof error.code === "string" ? error.code : "";
  const message = (
    typeof error === "string" ? error : typeof error.message === "string" ? error.message : ""
  ).toLowerCase();
  if (kUnconfiguredCodes.includes(code) || message.includes(kUnconfiguredMessage)) return true;
  return extras.some(
    (extra) => extra !== "" && (extra === code || message.includes(extra.toLowerCase())),
  );
}
