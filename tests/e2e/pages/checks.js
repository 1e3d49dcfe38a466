// Runs in the window `main` of the end-to-end host: exercises the real bridge and reports
// every outcome through e2e_report, then closes its window (which ends the application).
"use strict";

const results = {};
const bridge = window.__ORVANE__;

function sameBytes(buffer, expected) {
  const bytes = new Uint8Array(buffer);
  return bytes.length === expected.length && bytes.every((b, i) => b === expected[i]);
}

async function outcome(promise) {
  try {
    return { ok: true, value: await promise };
  } catch (error) {
    return { ok: false, error: typeof error === "string" ? error : "not a string: " + String(error) };
  }
}

async function rawCall(command, key, body) {
  const headers = { "Content-Type": "application/json" };
  if (key !== undefined) headers["Orvane-Invoke-Key"] = key;
  const response = await fetch("orvane://localhost/__orvane_ipc/" + encodeURIComponent(command), {
    method: "POST", headers, body: JSON.stringify(body),
  });
  return { status: response.status, text: await response.text() };
}

async function sha256(data) {
  const bytes = typeof data === "string" ? new TextEncoder().encode(data) : data;
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

// A call whose answer is large enough to come through shared memory: whether its response named
// it so, and the digest of what the page got (a string's as UTF-8).
async function largeAnswer(command, args, pick) {
  const realFetch = window.fetch;
  let shared = null;
  window.fetch = async (...fetchArgs) => {
    const response = await realFetch(...fetchArgs);
    shared = response.headers.has("Orvane-Shared-Answer");
    return response;
  };
  const answer = await outcome(bridge.invoke(command, args));
  window.fetch = realFetch;
  if (!answer.ok) return { ok: false, error: answer.error, shared };
  const value = pick(answer.value);
  return { ok: true, shared, kind: typeof value === "string" ? "string" : Object.prototype.toString.call(value), sha256: await sha256(value) };
}

function waitForEvent(name, ms) {
  return new Promise(async (resolve) => {
    const timer = setTimeout(() => resolve({ timedOut: true }), ms);
    const stop = await bridge.listen(name, (event) => {
      clearTimeout(timer);
      stop();
      resolve(event);
    });
  });
}

async function run() {
  results.bridge = {
    present: typeof bridge === "object" && bridge !== null,
    frozen: Object.isFrozen(bridge),
    keys: Object.keys(bridge).sort(),
    label: bridge.windowLabel,
    replaceable: (() => { try { window.__ORVANE__ = {}; } catch (e) { /* strict mode */ } return window.__ORVANE__ !== bridge; })(),
    keyOnGlobal: Object.getOwnPropertyNames(window).some((name) => name.includes("BOOT")),
  };

  const config = await bridge.invoke("e2e_config");
  const vault = config.vault;
  results.write = await outcome(bridge.invoke("vault_write", { vault, path: "note.md", markdown: "# Hello\nünï \"q\" \\ </script>\n", expectedMtime: null }));
  results.read = await outcome(bridge.invoke("vault_read", { vault, path: "note.md" }));
  const bytes = await outcome(bridge.invoke("vault_read_bytes", { vault, path: "bytes.bin" }));
  results.bytes = {
    ok: bytes.ok,
    error: bytes.error,
    isArrayBuffer: bytes.ok && bytes.value instanceof ArrayBuffer,
    matches: bytes.ok && bytes.value instanceof ArrayBuffer && sameBytes(bytes.value, [0, 1, 2, 255, 254, 10, 13, 0]),
  };
  results.largeText = await largeAnswer("vault_read", { vault, path: "large.md" }, (value) => value.markdown);
  results.missingKey = await outcome(bridge.invoke("vault_read", { path: "note.md" }));
  results.bytesPayload = await outcome(bridge.invoke("vault_read", new Uint8Array([1, 2, 3])));
  results.notFound = await outcome(bridge.invoke("no_such_command"));
  results.pluginRefused = await outcome(bridge.invoke("plugin:dialog|open", {}));
  results.pluginUnsupported = await outcome(bridge.invoke("plugin:window|inner_size", {}));
  results.pluginBadArgs = await outcome(bridge.invoke("plugin:dialog|message", {}));
  results.notify = await outcome(bridge.invoke("plugin:notification|notify", { options: { title: "Nobody listens" } }));

  results.wrongKey = await rawCall("vault_write", "0123456789abcdefghij", { vault, path: "wrong-key.md", markdown: "x" });
  results.noKey = await rawCall("vault_write", undefined, { vault, path: "no-key.md", markdown: "x" });
  results.wrongKeyWrote = await outcome(bridge.invoke("vault_read", { vault, path: "wrong-key.md" }));

  const payload = {
    vault,
    paths: ['a "quoted" name.md', "back\\slash.md", "ünïcödé 文件 🙂.md", "</script><script>alert(1)</script>.md", "line\nbreak.md"],
    renames: [{ from: "x'y.md", to: "${z}.md" }],
    nothing: null,
    number: 12345678901,
  };
  const eventWait = waitForEvent("e2e:event", 5000);
  await bridge.invoke("e2e_emit", { event: "e2e:event", payload });
  const received = await eventWait;
  results.event = { received, expected: { event: "e2e:event", payload } };

  const ignored = { count: 0 };
  const stop = await bridge.listen("e2e:other", () => { ignored.count += 1; });
  stop();
  const otherWait = waitForEvent("e2e:check", 5000);
  await bridge.invoke("e2e_emit", { event: "e2e:other", payload: 1 });
  await bridge.invoke("e2e_emit", { event: "e2e:check", payload: 2 });
  await otherWait;
  results.unlisten = ignored;

  const foreignNote = await bridge.invoke("e2e_foreign");
  results.foreignOpened = foreignNote === null;

  // Navigation away from the app's origin is refused: the page stays.
  let navigatedAway = false;
  window.addEventListener("pagehide", () => { navigatedAway = true; });
  try { window.location.href = "file:///etc/hostname"; } catch (e) { /* refused */ }
  await new Promise((resolve) => setTimeout(resolve, 1500));
  results.navigation = { stayed: !navigatedAway && window.location.href.startsWith("orvane://localhost/") };

  // The page takes its window's close requests: closing only tells the page, which ends the
  // window itself.
  await bridge.invoke("plugin:event|listen", { event: "window:close-requested" });
  const requested = waitForEvent("window:close-requested", 5000);
  results.closeAnswer = await outcome(bridge.invoke("plugin:window|close"));
  const heard = await requested;
  // Reported at all: the window is still there after the close.
  results.closeHook = { heard: !heard.timedOut, payload: heard.payload };

  await bridge.invoke("e2e_report", results);
  document.getElementById("state").textContent = "done";
  await bridge.invoke("plugin:window|destroy");
}

run().catch(async (error) => {
  try { await bridge.invoke("e2e_report", { crashed: String(error && error.stack || error) }); } catch (e) { /* nothing left */ }
  await bridge.invoke("plugin:window|close");
});
