// Run by orvane-e2e-host --embedded in the main window's page (the application's own
// index.html) each time it has loaded. The first run checks the page, the grants and the
// plugins, asks two dialogs that the test answers, then restarts the application; the run
// after the restart reports and closes the window, which ends the application.
(async () => {
  const bridge = window.__ORVANE__;
  const outcome = async (promise) => {
    try {
      return { ok: true, value: await promise };
    } catch (error) {
      return { ok: false, error: typeof error === "string" ? error : "not a string: " + String(error) };
    }
  };
  const report = (value) => bridge.invoke("e2e_report", value);
  try {
    const { vault } = await bridge.invoke("e2e_config");
    const marker = await outcome(bridge.invoke("vault_read", { vault, path: "restarted.md" }));
    if (marker.ok) {
      await report({ phase: "restarted", label: bridge.windowLabel, href: location.href });
      await bridge.invoke("plugin:window|close");
      return;
    }

    // The page's own code has started its shell with the bridge (the web export's index).
    let shell = null;
    for (let i = 0; i < 100 && shell === null; i += 1) {
      const main = document.querySelector("main.app-shell[data-platform]");
      if (main) shell = { platform: main.dataset.platform, window: main.dataset.window };
      else await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const results = {
      phase: "calls",
      page: { href: location.href, title: document.title, shell },
      notificationPermission: typeof Notification === "undefined" ? "absent" : Notification.permission,
      focused: await outcome(bridge.invoke("plugin:window|is_focused", { label: "main" })),
      version: await outcome(bridge.invoke("plugin:app|version")),
      destroy: await outcome(bridge.invoke("plugin:window|destroy")),
      exit: await outcome(bridge.invoke("plugin:process|exit", { code: 0 })),
      execute: await outcome(bridge.invoke("plugin:shell|execute", { program: "binaries/pandoc", args: ["--version"] })),
      openFile: await outcome(bridge.invoke("plugin:shell|open", { path: "file:///etc/passwd" })),
      notify: await outcome(bridge.invoke("plugin:notification|notify", { options: { title: "Orvane", body: "checks" } })),
      unused: await outcome(bridge.invoke("plugin:window|inner_size")),
      openMail: await outcome(bridge.invoke("plugin:shell|open", { path: "mailto:ada@orvane.invalid?subject=e2e" })),
      webNotification: (() => {
        try {
          new Notification("From the page", { body: "web notification" });
          return "shown";
        } catch (error) {
          return String(error);
        }
      })(),
    };
    await report(results);

    // A "_blank" link covering the page; the test clicks it as a user would, once this page has
    // said it is there (a click before it would land on the page's own links).
    const link = document.createElement("a");
    link.href = "https://orvane.invalid/blank-link";
    link.target = "_blank";
    link.textContent = "outside";
    link.style.cssText = "position:fixed;inset:0;z-index:2147483647;background:#fff;display:block";
    document.body.appendChild(link);
    await bridge.invoke("vault_write", { vault, path: "link-ready.txt", markdown: "ready", expectedMtime: null });
    let opened = [];
    for (let i = 0; i < 200 && !opened.includes(link.href); i += 1) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      const read = await outcome(bridge.invoke("vault_read", { vault, path: "opened.txt" }));
      if (read.ok) opened = read.value.markdown.split("\n");
    }
    link.remove();
    await report({ phase: "link", opened, href: location.href });

    const message = await outcome(bridge.invoke("plugin:dialog|message", {
      message: "Go on with the checks?", title: "E2E question", kind: "info", buttons: "YesNo",
    }));
    const confirmed = window.confirm("Leave this question unanswered?");
    const folder = await outcome(bridge.invoke("plugin:dialog|open", {
      options: { directory: true, multiple: false, title: "E2E folder" },
    }));
    const saveAs = await outcome(bridge.invoke("plugin:dialog|save", {
      options: { title: "E2E save", defaultPath: vault + "/Export.md", filters: [{ name: "Markdown", extensions: ["md"] }] },
    }));
    await report({ phase: "dialogs", message, confirmed, folder, saveAs });

    await bridge.invoke("vault_write", { vault, path: "restarted.md", markdown: "restarted", expectedMtime: null });
    const restart = await outcome(bridge.invoke("plugin:process|restart"));
    await report({ phase: "restart failed", restart });
    await bridge.invoke("plugin:window|close");
  } catch (error) {
    try { await report({ phase: "crashed", error: String((error && error.stack) || error) }); } catch (e) { /* nothing left */ }
    await bridge.invoke("plugin:window|close");
  }
})();
