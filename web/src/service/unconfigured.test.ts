import { describe, expect, it } from "vitest";
import { isUnconfigured } from "./unconfigured";

describe("isUnconfigured", () => {
  it.each([
    [{ code: "42P01", message: "relation does not exist" }, [], true],
    [{ code: "42883", message: "function api.x() unknown" }, [], true],
    [{ code: "42703", message: "column" }, [], true],
    [{ code: "XX000", message: 'relation "data.objects" does not exist' }, [], true],
    ['function "api.chat" does not exist', [], true],
    [{ code: "PGRST205", message: "Could not find the table" }, ["PGRST205"], true],
    [
      { code: "500", message: "Could not find the table in the schema cache" },
      ["schema cache"],
      true,
    ],
    [{ code: "PGRST205", message: "x" }, [], false],
    [{ code: "42501", message: "permission denied" }, ["schema cache"], false],
    [{ code: "network_error", message: "Failed to fetch" }, [""], false],
    [null, [], false],
  ] as const)("%j with extras %j: %s", (error, extras, expected) => {
    expect(isUnconfigured(error, extras)).toBe(expected);
  });
});
