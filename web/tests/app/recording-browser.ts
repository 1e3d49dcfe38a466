// A desktop whose web browser only writes down what it was asked to open: the default handler of
// http and https addresses in a fresh HOME is a small script that appends each address to a file.
// The application opens outside links through the desktop's default handler, so a test sees
// exactly what a person's browser would have been given, and no browser is started.

import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome } from "./harness";

export interface RecordingBrowser {
  /** The HOME to start the application in. */
  home: string;
  /** Every address opened so far, in order. */
  opened(): string[];
}

export function recordingBrowser(): RecordingBrowser {
  const home = freshHome();
  const log = join(home, "opened-addresses.txt");
  const script = join(home, "record-address");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o755 });
  const applications = join(home, ".local/share/applications");
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, "orvane-recording-browser.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Recording browser",
      `Exec=${script} %u`,
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;",
      "NoDisplay=true",
      "",
    ].join("\n"),
  );
  mkdirSync(join(home, ".config"), { recursive: true });
  writeFileSync(
    join(home, ".config/mimeapps.list"),
    [
      "[Default Applications]",
      "x-scheme-handler/http=orvane-recording-browser.desktop",
      "x-scheme-handler/https=orvane-recording-browser.desktop",
      "",
    ].join("\n"),
  );
  return {
    home,
    opened: () => (existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : []),
  };
}
