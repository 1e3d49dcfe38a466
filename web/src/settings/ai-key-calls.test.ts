import { afterEach, describe, expect, it, vi } from "vitest";
import { deleteAiKey, keyInUse, listAiKeys, storeAiKey, withoutSecret } from "./ai-key-calls";
import { kAiKeyTexts, keyStatusLabel } from "./ai-key-texts";
import { jsonAnswer, onlineWorld, refusal } from "./testing/online-world";

const kSecret = "sk-test-9f8e7d6c5b4a39281706";

afterEach(() => vi.restoreAllMocks());

describe("the account's AI keys", () => {
  it("lists the stored keys by provider with their hints", async () => {
    const world = onlineWorld(() =>
      jsonAnswer(200, [
        { id: "1", provider: "openai", key_hint: "1706", status: "unverified" },
        { id: "2", provider: "google", key_hint: "abcd", status: "revoked" },
        { id: "3", key_hint: "no provider" },
      ]),
    );
    const answer = await listAiKeys(world.client);
    expect(
      answer.kind === "value" && answer.value.map((k) => [k.provider, k.keyHint, keyInUse(k)]),
    ).toEqual([
      ["openai", "1706", true],
      ["google", "abcd", false],
    ]);
  });

  it("stores a trimmed key and removes one by provider", async () => {
    const world = onlineWorld(({ path }) =>
      jsonAnswer(200, path.endsWith("delete_byok_key") ? true : {}),
    );
    expect(await storeAiKey(world.client, "anthropic", `  ${kSecret}\n`)).toEqual({
      kind: "value",
      value: true,
    });
    expect(await deleteAiKey(world.client, "anthropic")).toEqual({ kind: "value", value: true });
    expect(world.asked.map((a) => a.body)).toEqual([
      { p_provider: "anthropic", p_key: kSecret },
      { p_provider: "anthropic" },
    ]);
  });

  it("never lets the key reach a failure text, the console or the storage", async () => {
    const logged: unknown[] = [];
    for (const level of ["log", "info", "warn", "error", "debug"] as const)
      vi.spyOn(console, level).mockImplementation((...items) => void logged.push(...items));
    const world = onlineWorld(() =>
      refusal(400, "22023", `invalid key "${kSecret}" for provider openai`),
    );
    const answer = await storeAiKey(world.client, "openai", ` ${kSecret} `);
    expect(answer.kind).toBe("error");
    const text = answer.kind === "error" ? answer.message : "";
    expect(text).not.toContain(kSecret);
    expect(text).toContain("for provider openai");
    expect(JSON.stringify(logged)).not.toContain(kSecret);
    expect(JSON.stringify([...world.browser.storage.data])).not.toContain(kSecret);
  });

  it("hides every copy of a secret, trimmed or not", () => {
    expect(withoutSecret("bad: sk-1 (was  sk-1 \n)", " sk-1 \n")).toBe(
      "bad: [key hidden] (was [key hidden])",
    );
    expect(withoutSecret("a+b a+b", "a+b")).toBe("[key hidden] [key hidden]");
    expect(withoutSecret("nothing here", "")).toBe("nothing here");
  });

  it("reads statuses as labels", () => {
    expect(keyStatusLabel("unverified")).toBe("Unverified");
    expect(keyStatusLabel("pending_verification")).toBe("Pending verification");
    expect(keyStatusLabel("")).toBe("Stored");
    expect(kAiKeyTexts.hidden).toBe("····");
  });
});
