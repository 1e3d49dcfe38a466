// Opening a file that was handed to this window from outside (a new window's start, or a
// request from another window): find or connect its folder root, then open it there.

import { isPdfFile, isTextFile } from "../base/file-kinds";
import type { OutsideFileHost } from "./shell-host";
import type { VaultClient } from "./vault-client";

export const kNotOpenableAsTextText = "That file type can't be opened as text.";

export interface OutsideFileDeps {
  host: OutsideFileHost;
  vault: Pick<VaultClient, "vaultCanonicalPath">;
  messagePrompt(text: string): Promise<void>;
}

const slashes = (path: string) => path.replace(/\\/g, "/");

/**
 * Resolves when the opening ran or stopped without an error (a type that cannot be shown, a path
 * without a folder, the user staying on an unsaved note); rejects when a step failed.
 */
export async function openOutsideFile(
  path: string,
  { host, vault, messagePrompt }: OutsideFileDeps,
): Promise<void> {
  const normal = slashes(path);
  const cut = normal.lastIndexOf("/");
  if (cut < 0) return;
  const folder = normal.slice(0, cut);
  const name = normal.slice(cut + 1);

  const pdf = isPdfFile(name);
  if (!pdf && !isTextFile(name)) {
    await messagePrompt(kNotOpenableAsTextText);
    return;
  }
  if (!(await host.confirmLeave())) return;

  const canonical = (await vault.vaultCanonicalPath(folder)).path;
  const holder = host.roots().find((root) => {
    const rootPath = slashes(root.path);
    return canonical === rootPath || canonical.startsWith(`${rootPath}/`);
  });
  const root = holder ?? (await host.addFolder(canonical));

  const relativePath = `${canonical}/${name}`.slice(slashes(root.path).length + 1);
  const docId = host.folderDocId(root.id, relativePath);
  host.selectRoot(root.id);
  host.openWhenListed(docId);
  if (pdf) await host.openPdf(root, relativePath, docId);
  else await host.loadIntoNoteList(root, relativePath, docId);
  host.closeSidebar();
}
