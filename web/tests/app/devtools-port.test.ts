import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import {
  appEnvironment,
  freePort,
  freshHome,
  kAppBinary,
  until,
  xdotool,
  kUserWaitMs,
} from "./harness";

/** Whether something accepts connections on the loopback port. */
function listening(port: number): Promise<boolean> {
  return new Promise((answer) => {
    const socket = connect({ host: "127.0.0.1", port });
    socket.once("connect", () => {
      socket.destroy();
      answer(true);
    });
    socket.once("error", () => answer(false));
  });
}

/** The processes listening on the TCP port, as `ss` names them. */
function listenersOf(port: number): number[] {
  const out = execFileSync("ss", ["-ltnpH", `sport = :${port}`], { encoding: "utf8" });
  return [...out.matchAll(/pid=(\d+)/g)].map((match) => Number(match[1]));
}

/** Whether the process is `root` or one of its descendants. */
function descendsFrom(pid: number, root: number): boolean {
  for (let at = pid, steps = 0; at > 1 && steps < 64; steps++) {
    if (at === root) return true;
    try {
      // The parent is the fourth field, after the name in parentheses.
      const stat = readFileSync(`/proc/${at}/stat`, "utf8");
      at = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    } catch {
      return false;
    }
  }
  return false;
}

/**
 * Whether the application itself listens on the port. Other suites run beside this one and may
 * be handed the same free port meanwhile; their listener is not the application's.
 */
async function appListens(port: number, appPid: number): Promise<boolean> {
  return (await listening(port)) && listenersOf(port).some((pid) => descendsFrom(pid, appPid));
}

// The webview opens an inspector port whenever the variables are set; only the automation flag
// may let it.
describe("inspector variables in the environment", () => {
  it.each([
    { variable: "WEBKIT_INSPECTOR_SERVER", args: [], opens: false },
    { variable: "WEBKIT_INSPECTOR_HTTP_SERVER", args: [], opens: false },
    // The same variables do open it under automation: the check above can see a port.
    { variable: "WEBKIT_INSPECTOR_SERVER", args: ["--automation"], opens: true },
    { variable: "WEBKIT_INSPECTOR_HTTP_SERVER", args: ["--automation"], opens: true },
  ])("$variable with arguments $args opens a port: $opens", async ({ variable, args, opens }) => {
    const port = await freePort();
    const runtime = mkdtempSync(join(tmpdir(), "orvane-runtime-"));
    const env = { ...appEnvironment(freshHome(), runtime), [variable]: `127.0.0.1:${port}` };
    const app = spawn(kAppBinary, args, { env, stdio: "ignore" });
    try {
      await until("the main window", 30_000, async () =>
        (await xdotool("search", "--onlyvisible", "--pid", String(app.pid))) ? true : undefined,
      );
      // An open port shows within moments of the window; a closed one must stay closed.
      const open = await until("the inspector's port", kUserWaitMs, async () =>
        (await appListens(port, app.pid!)) ? true : undefined,
      ).catch(() => false);
      expect(open).toBe(opens);
    } finally {
      const ended = new Promise((done) => app.once("exit", done));
      app.kill("SIGTERM");
      await Promise.race([ended, new Promise((done) => setTimeout(done, 10_000))]);
      if (app.exitCode === null && app.signalCode === null) app.kill("SIGKILL");
      rmSync(runtime, { recursive: true, force: true });
    }
  });
});
