// Runs in every main window of the window tests: reports its label and inner size, every
// `orvane4:menu` it hears (printing itself on "print"), every Ctrl key press the page itself sees, and the capture note it
// takes when told one is ready. The window `main` sets the quick-note shortcut the test asks
// for before it reports.
"use strict";

const bridge = window.__ORVANE__;
const label = bridge.windowLabel;

function report(value) {
  return bridge.invoke("e2e_report", Object.assign({ window: label }, value));
}

async function outcome(promise) {
  try {
    return { ok: true, value: await promise };
  } catch (error) {
    return { ok: false, error: String(error) };
  }
}

window.addEventListener("keydown", (event) => {
  if (event.ctrlKey && !["Control", "Shift", "Alt", "Meta"].includes(event.key)) {
    report({ keydown: event.code });
  }
});

(async () => {
  await bridge.listen("orvane4:menu", async (event) => {
    // As the application's pages do, the focused window prints itself.
    const printed = event.payload === "print" ? await outcome(bridge.invoke("print_note", {})) : undefined;
    report({ menu: event.payload, printed });
  });
  await bridge.listen("orvane4:capture-note-ready", async (event) => {
    report({ ready: event.payload, taken: await outcome(bridge.invoke("take_capture_note", {})) });
  });
  const ready = { started: true, innerWidth: window.innerWidth, innerHeight: window.innerHeight };
  if (label === "main") {
    const config = await bridge.invoke("e2e_config", {});
    ready.shortcutBefore = await outcome(bridge.invoke("get_quick_note_shortcut", {}));
    if (config.shortcut) {
      ready.set = await outcome(bridge.invoke("set_quick_note_shortcut", { shortcut: config.shortcut }));
      ready.shortcutAfter = await outcome(bridge.invoke("get_quick_note_shortcut", {}));
    }
  }
  report(ready);
})();
