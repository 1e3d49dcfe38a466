// A throwaway online service for tests: a PostgreSQL cluster of its own in a temporary folder
// (a Unix socket, no TCP port), the service on loopback ports chosen at start, a random
// publishable key, and the test hooks on, through which mailed links are read. Like the local
// service of scripts/service it purges deleted accounts (--purge) and seals the accounts' AI
// keys under a key of its own (--seal-key, a file in the folder). `stop()` ends the server and
// the cluster and removes the folder.

import { execFile, spawn, type ChildProcess } from "node:child_process";
import { randomBytes } from "node:crypto";
import { accessSync, chownSync, constants, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import type { ServiceSettings } from "../../src/service/settings";

const run = promisify(execFile);
const kRepo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");

export interface MailedLink {
  kind: string;
  link: string;
  createdAt: string;
}

export interface TestUser {
  id: string;
  email: string;
  password: string;
}

export interface TestService {
  settings: ServiceSettings;
  serviceUrl: string;
  websiteUrl: string;
  publishableKey: string;
  /** The links mailed to this address, oldest first. */
  mail(email: string): Promise<MailedLink[]>;
  /** A new account, confirmed through its mailed link, ready to sign in. */
  user(): Promise<TestUser>;
  /** Moves the service's clock on. */
  advanceClock(ms: number): Promise<void>;
  /** A request to the service with the key (and a token when given). */
  call(
    pathAndQuery: string,
    init?: { method?: string; body?: unknown; token?: string },
  ): Promise<Response>;
  stop(): Promise<void>;
}

export interface StartServiceOptions {
  /** More `orvane-service` options, as `["--access-token-seconds", "120"]`. */
  args?: string[];
  /** false: a server without --purge, which refuses account deletion as not ready. */
  purge?: boolean;
}

function findPgBin(): string {
  const candidates = [
    process.env.ORVANE_PG_BIN,
    "/usr/lib/postgresql/15/bin",
    "/usr/lib/postgresql/16/bin",
  ].filter((dir): dir is string => !!dir);
  for (const dir of candidates) {
    try {
      accessSync(path.join(dir, "initdb"), constants.X_OK);
      return dir;
    } catch {
      // try the next
    }
  }
  throw new Error("PostgreSQL's initdb was not found (set ORVANE_PG_BIN)");
}

function findServiceBinary(): string {
  const binary = process.env.ORVANE_SERVICE_BINARY ?? path.join(kRepo, "build", "orvane-service");
  try {
    accessSync(binary, constants.X_OK);
  } catch {
    throw new Error(`${binary} is not built: cmake --build build --target orvane-service`);
  }
  return binary;
}

// The engine refuses to run as root: its programs then run as the postgres user.
const asOwner = (argv: string[]) =>
  process.getuid?.() === 0 ? ["/usr/sbin/runuser", "-u", "postgres", "--", ...argv] : argv;

async function runAsOwner(argv: string[]) {
  const [program, ...rest] = asOwner(argv);
  await run(program!, rest);
}

function waitForOrigins(server: ChildProcess): Promise<{ service: string; website: string }> {
  return new Promise((resolve, reject) => {
    let out = "";
    let err = "";
    const onData = (chunk: Buffer) => {
      out += chunk.toString();
      const service = /^service listening on (\S+)$/m.exec(out)?.[1];
      const website = /^website listening on (\S+)$/m.exec(out)?.[1];
      if (service && website) {
        server.stdout?.off("data", onData);
        resolve({ service, website });
      }
    };
    server.stdout?.on("data", onData);
    server.stderr?.on("data", (chunk: Buffer) => (err += chunk.toString()));
    server.once("exit", (code) =>
      reject(new Error(`orvane-service ended (${code}): ${err}${out}`)),
    );
  });
}

export async function startService(options: StartServiceOptions = {}): Promise<TestService> {
  const pgBin = findPgBin();
  const binary = findServiceBinary();
  const folder = mkdtempSync(path.join(tmpdir(), "orvane-web-service-"));
  let server: ChildProcess | null = null;
  let clusterUp = false;
  const stop = async () => {
    if (server && server.exitCode === null) {
      const ended = new Promise((resolve) => server!.once("exit", resolve));
      server.kill("SIGTERM");
      await ended;
    }
    server = null;
    if (clusterUp) {
      clusterUp = false;
      await runAsOwner([
        path.join(pgBin, "pg_ctl"),
        "-D",
        path.join(folder, "data"),
        "-m",
        "immediate",
        "-w",
        "stop",
      ]).catch(() => undefined);
    }
    rmSync(folder, { recursive: true, force: true });
  };
  try {
    if (process.getuid?.() === 0) {
      const { stdout } = await run("id", ["-u", "postgres"]);
      const { stdout: group } = await run("id", ["-g", "postgres"]);
      chownSync(folder, Number(stdout.trim()), Number(group.trim()));
    }
    const data = path.join(folder, "data");
    await runAsOwner([
      path.join(pgBin, "initdb"),
      "-D",
      data,
      "-A",
      "trust",
      "-U",
      "postgres",
      "-E",
      "UTF8",
      "--locale=C",
      "--no-sync",
    ]);
    await runAsOwner([
      path.join(pgBin, "pg_ctl"),
      "-D",
      data,
      "-l",
      path.join(folder, "server.log"),
      "-w",
      "-t",
      "60",
      "-o",
      `-k ${folder} -c listen_addresses= -c fsync=off -c synchronous_commit=off -c full_page_writes=off`,
      "start",
    ]);
    clusterUp = true;
    await run(path.join(pgBin, "createdb"), ["-h", folder, "-U", "postgres", "orvane"]);
    const publishableKey = `pk-${randomBytes(16).toString("hex")}`;
    const sealKey = path.join(folder, "seal-key");
    writeFileSync(sealKey, `${randomBytes(32).toString("hex")}\n`, { mode: 0o600 });
    server = spawn(
      binary,
      [
        "--db",
        `host=${folder} user=postgres dbname=orvane`,
        "--publishable-key",
        publishableKey,
        "--port",
        "0",
        "--web-port",
        "0",
        "--test-hooks",
        "--seal-key",
        sealKey,
        ...(options.purge === false ? [] : ["--purge"]),
        ...(options.args ?? []),
      ],
      { stdio: ["ignore", "pipe", "pipe"] },
    );
    const origins = await waitForOrigins(server);
    const call: TestService["call"] = (pathAndQuery, init = {}) =>
      fetch(origins.service + pathAndQuery, {
        method: init.method ?? (init.body === undefined ? "GET" : "POST"),
        headers: {
          apikey: publishableKey,
          "content-type": "application/json",
          ...(init.token ? { authorization: `Bearer ${init.token}` } : {}),
        },
        body: init.body === undefined ? undefined : JSON.stringify(init.body),
      });
    const mail = async (email: string) => {
      const answer = await call(`/__test/mail?email=${encodeURIComponent(email)}`);
      if (!answer.ok) throw new Error(`mail hook answered ${answer.status}`);
      return (await answer.json()) as MailedLink[];
    };
    let users = 0;
    return {
      settings: {
        serviceUrl: origins.service,
        publishableKey,
        websiteOrigin: origins.website,
        googleClientId: null,
      },
      serviceUrl: origins.service,
      websiteUrl: origins.website,
      publishableKey,
      mail,
      call,
      async user() {
        const email = `user-${++users}-${randomBytes(4).toString("hex")}@example.test`;
        const password = `pw-${randomBytes(8).toString("hex")}`;
        const signedUp = await call("/auth/v1/signup", { body: { email, password } });
        if (!signedUp.ok) throw new Error(`sign-up answered ${signedUp.status}`);
        const link = (await mail(email)).at(-1)?.link;
        const tokenHash = link ? new URL(link).searchParams.get("token_hash") : null;
        if (!tokenHash) throw new Error(`no confirmation link for ${email}`);
        const verified = await call("/auth/v1/verify", {
          body: { type: "signup", token_hash: tokenHash },
        });
        if (!verified.ok) throw new Error(`confirmation answered ${verified.status}`);
        const session = (await verified.json()) as { user: { id: string } };
        return { id: session.user.id, email, password };
      },
      async advanceClock(ms) {
        const answer = await call("/__test/clock", { body: { advanceMs: ms } });
        if (!answer.ok) throw new Error(`clock hook answered ${answer.status}`);
      },
      stop,
    };
  } catch (error) {
    await stop();
    throw error;
  }
}
