// A connected folder moved away and back in a shell while the application runs: its changes
// reach the note list again without a restart.
import { renameSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, it } from "vitest";
import type { RunningApp } from "./harness";
import { noteRow, notesFolder, shot, startOn } from "./folder-window";
import { waitFor } from "./harness";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

describe("a watched folder in the real application", () => {
  it("moved away and back, shows what changed while it was away and what is written in it afterwards", async () => {
    const folder = notesFolder({ "Kept.md": "# Kept\n\nhere all along\n" }, "Alpha");
    app = await startOn(folder);
    const { browser } = app;
    const listed = (name: string) =>
      waitFor(`${name} is not in the list`, async () =>
        (await noteRow(browser, folder.id(name))).isExisting(),
      );
    await listed("Kept.md");

    // mv Alpha Alpha.off; (a note written there meanwhile); mv Alpha.off Alpha
    renameSync(folder.path, `${folder.path}.off`);
    writeFileSync(
      join(`${folder.path}.off`, "Away.md"),
      "# Away\n\nwritten while the folder was away\n",
    );
    renameSync(`${folder.path}.off`, folder.path);
    await listed("Away.md");

    writeFileSync(join(folder.path, "After.md"), "# After\n\nwritten once the folder was back\n");
    await listed("After.md");
    await shot(app, "folder-return-list");
  });
});
