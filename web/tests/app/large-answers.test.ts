// Large answers reach the page through shared memory rather than the response body. What the
// page gets must be what the same command answers as a process (`orvane-invoke`), and raw bytes
// must arrive byte for byte. Each call also shows which way its answer came.

import { spawnSync } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { kRepoRoot, startApp, type RunningApp } from "./harness";

const kInvoke = process.env.ORVANE_INVOKE_BIN ?? join(kRepoRoot, "build/orvane-invoke");
// Enough records that the listing's answer is several hundred kilobytes.
const kNotes = 3000;

interface PageAnswer {
  shared: boolean;
  json: string | null;
  sha256: string | null;
  bytes: number;
  error: string | null;
}

function makeVault(): string {
  const vault = mkdtempSync(join(tmpdir(), "orvane-large-answers-"));
  const shapes = ["plain", 'say "hi"', "back\\slash", "K\u00f6ln \u65e5\u8a18 \ud83d\udcdd"];
  for (let i = 0; i < kNotes; i++) {
    const folder = join(vault, `folder ${i % 40}`);
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, `${shapes[i % shapes.length]} ${i}.md`), `# Note ${i}\n`);
  }
  return vault;
}

/** The command's answer as a process, its output decoded as the page decodes a body. */
function answerOfProcess(command: string, args: object): unknown {
  const ran = spawnSync(kInvoke, [command, JSON.stringify(args)], { maxBuffer: 256 * 1024 * 1024 });
  if (ran.status !== 0)
    throw new Error(`orvane-invoke ${command} failed: ${ran.stderr.toString()}`);
  return JSON.parse(new TextDecoder().decode(ran.stdout));
}

async function callFromPage(app: RunningApp, command: string, args: object): Promise<PageAnswer> {
  return app.browser.executeAsync(
    (name: string, callArgs: object, done: (answer: PageAnswer) => void) => {
      const bridge = (
        window as unknown as { __ORVANE__: { invoke(c: string, a: object): Promise<unknown> } }
      ).__ORVANE__;
      const realFetch = window.fetch;
      let shared = false;
      window.fetch = async (...fetchArgs: Parameters<typeof fetch>) => {
        const response = await realFetch(...fetchArgs);
        shared = response.headers.has("Orvane-Shared-Answer");
        return response;
      };
      bridge.invoke(name, callArgs).then(
        async (answer) => {
          window.fetch = realFetch;
          if (answer instanceof ArrayBuffer) {
            const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", answer));
            const sha256 = Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join(
              "",
            );
            done({ shared, json: null, sha256, bytes: answer.byteLength, error: null });
          } else {
            done({ shared, json: JSON.stringify(answer), sha256: null, bytes: 0, error: null });
          }
        },
        (error) => {
          window.fetch = realFetch;
          done({ shared, json: null, sha256: null, bytes: 0, error: String(error) });
        },
      );
    },
    command,
    args,
  );
}

describe("large answers through shared memory", () => {
  let app: RunningApp;
  const vaults: string[] = [];

  beforeAll(async () => {
    app = await startApp();
  });

  afterAll(async () => {
    await app?.stop();
    for (const vault of vaults) rmSync(vault, { recursive: true, force: true });
  });

  it("a listing of a few thousand notes reaches the page as the process answers it", async () => {
    const vault = makeVault();
    vaults.push(vault);
    const page = await callFromPage(app, "vault_list", { vault });
    expect(page.error).toBeNull();
    expect(page.shared).toBe(true);
    const answer = JSON.parse(page.json!) as { files: unknown[] };
    // Names no page path can hold (the backslashes) are left out of the files.
    expect(answer.files.length).toBe((kNotes * 3) / 4);
    expect(answer).toEqual(answerOfProcess("vault_list", { vault }));
  });

  it("raw bytes reach the page byte for byte, and a small answer still comes in the body", async () => {
    const vault = mkdtempSync(join(tmpdir(), "orvane-large-answers-"));
    vaults.push(vault);
    const bytes = randomBytes(3 * 1024 * 1024 + 7);
    writeFileSync(join(vault, "attachment.bin"), bytes);
    writeFileSync(join(vault, "small.bin"), bytes.subarray(0, 1000));

    const large = await callFromPage(app, "vault_read_bytes", { vault, path: "attachment.bin" });
    expect(large.error).toBeNull();
    expect(large.shared).toBe(true);
    expect(large.bytes).toBe(bytes.length);
    expect(large.sha256).toBe(createHash("sha256").update(bytes).digest("hex"));

    const small = await callFromPage(app, "vault_read_bytes", { vault, path: "small.bin" });
    expect(small.shared).toBe(false);
    expect(small.sha256).toBe(createHash("sha256").update(bytes.subarray(0, 1000)).digest("hex"));
  });
});
