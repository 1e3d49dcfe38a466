// Where an import may be saved: the user's workspaces (by name) and their folders (by position),
// read from the service before a save. The default workspace is the one marked default, else the
// first; a location is a workspace's root or one of its folders.

import type { ServiceClient, ServiceResult } from "../service/index";

export interface OrvaneWorkspace {
  id: string;
  name: string;
  isDefault: boolean;
}
export interface OrvaneFolder {
  id: string;
  name: string;
  reserved: boolean;
  workspaceId: string;
}
export interface SaveLocations {
  workspaces: OrvaneWorkspace[];
  folders: OrvaneFolder[];
}

export async function loadSaveLocations(
  client: ServiceClient,
): Promise<ServiceResult<SaveLocations>> {
  const [workspaces, folders] = await Promise.all([
    client.table("workspaces").select({
      columns: ["id", "name", "is_default"],
      order: [{ column: "name" }],
    }),
    client.table("folders").select({
      columns: ["id", "name", "reserved", "workspace_id"],
      order: [{ column: "position" }],
    }),
  ]);
  if (!workspaces.ok) return workspaces;
  if (!folders.ok) return folders;
  return {
    ok: true,
    value: {
      workspaces: workspaces.value.rows.map((row) => ({
        id: String(row.id),
        name: String(row.name),
        isDefault: row.is_default === true,
      })),
      folders: folders.value.rows.map((row) => ({
        id: String(row.id),
        name: String(row.name),
        reserved: row.reserved === true,
        workspaceId: String(row.workspace_id),
      })),
    },
  };
}

export function defaultWorkspaceId(workspaces: readonly OrvaneWorkspace[]): string | null {
  return (workspaces.find((w) => w.isDefault) ?? workspaces[0])?.id ?? null;
}

export function foldersOf(locations: SaveLocations, workspaceId: string | null): OrvaneFolder[] {
  return locations.folders.filter((folder) => folder.workspaceId === workspaceId);
}
