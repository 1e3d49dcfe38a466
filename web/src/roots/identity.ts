// A folder's identity file, `.orvane4/root.json`: the root id that travels with the folder.
// Only a missing file counts as no identity; any other failure is raised, so a file that cannot
// be read is never replaced by a new identity.

import { isMissingFileError } from "../base/errors";
import { type Platform, type VaultClient, kFoldersDesktopOnlyText } from "../native";
import { isUuid } from "../base/doc-id";

export const kInvalidIdentityText = "Invalid folder identity";
export const kIdentityPath = ".orvane4/root.json";

export interface FolderIdentity {
  rootId: string;
  createdAt: number;
}

export interface IdentityDeps {
  vault: Pick<VaultClient, "vaultRead" | "vaultWrite">;
  platform: () => Platform;
}

/** The identity a value holds (root id in lower case); fails with "Invalid folder identity". */
export function checkFolderIdentity(value: unknown): FolderIdentity {
  if (typeof value !== "object" || value === null || Array.isArray(value))
    throw new Error(kInvalidIdentityText);
  const { rootId, createdAt } = value as Record<string, unknown>;
  if (!isUuid(rootId) || typeof createdAt !== "number" || !Number.isFinite(createdAt))
    throw new Error(kInvalidIdentityText);
  return { rootId: rootId.toLowerCase(), createdAt };
}

export async function readFolderIdentity(
  { vault, platform }: IdentityDeps,
  folder: string,
): Promise<FolderIdentity | null> {
  if (platform() !== "desktop") throw new Error(kFoldersDesktopOnlyText);
  let text: string;
  try {
    text = (await vault.vaultRead(folder, kIdentityPath)).markdown;
  } catch (error) {
    if (isMissingFileError(error)) return null;
    throw error;
  }
  return checkFolderIdentity(JSON.parse(text));
}

export async function writeFolderIdentity(
  { vault, platform }: IdentityDeps,
  folder: string,
  identity: FolderIdentity,
): Promise<void> {
  if (platform() !== "desktop") throw new Error(kFoldersDesktopOnlyText);
  const checked = checkFolderIdentity(identity);
  // Exactly these two keys, in this order.
  await vault.vaultWrite(
    folder,
    kIdentityPath,
    JSON.stringify({ rootId: checked.rootId, createdAt: checked.createdAt }),
    null,
  );
}
