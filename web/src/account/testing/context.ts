// An account context over a test's own client, storages and clock.

import { webcrypto } from "node:crypto";
import { memoryStorage, type MemoryStorage } from "../../roots/testing/memory-storage";
import type { ServiceClient } from "../../service/client";
import { hex, type AccountContext } from "../context";

export interface TestContext extends AccountContext {
  local: MemoryStorage;
  session: MemoryStorage;
  clock: { now: number };
  tags: unknown[][];
}

export function testContext(
  over: Partial<AccountContext> & { client: ServiceClient | null },
): TestContext {
  const local = memoryStorage();
  const session = memoryStorage();
  const clock = { now: 1_765_843_200_000 };
  const tags: unknown[][] = [];
  let fill = 0;
  return {
    configured: over.client !== null,
    nativeShell: false,
    phoneShell: false,
    pageOrigin: "https://orvane.example",
    websiteOrigin: "https://orvane.example",
    storage: () => local,
    sessionStorage: () => session,
    now: () => clock.now,
    // Distinct, recognisable bytes: 0x01…, then 0x02…, …
    randomBytes: (count) => new Uint8Array(count).fill(++fill),
    sha256Hex: async (text) =>
      hex(new Uint8Array(await webcrypto.subtle.digest("SHA-256", new TextEncoder().encode(text)))),
    gtag:
      () =>
      (...args: unknown[]) =>
        void tags.push(args),
    log: () => undefined,
    ...over,
    local,
    session,
    clock,
    tags,
  };
}
