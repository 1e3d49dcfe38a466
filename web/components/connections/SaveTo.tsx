"use client";

// Where an import goes: an Orvane workspace (the default one first) and its root or a folder,
// then the save itself, ending with a link to the new note.

import { useEffect, useState } from "react";
import {
  defaultWorkspaceId,
  foldersOf,
  kChooseLocationText,
  kChooseWorkspaceText,
  kOpenNoteLabel,
  kOrvaneWorkspaceLabel,
  kSavedText,
  kSaveLocationLabel,
  kSaveToOrvaneLabel,
  kSavingLabel,
  kWorkspaceRootLabel,
  loadSaveLocations,
  type SaveLocations,
  type SaveTarget,
} from "@/src/connections";
import type { ServiceClient, ServiceError, ServiceResult } from "@/src/service";

const kRoot = "";

export function SaveTo({
  client,
  onSave,
  onError,
}: {
  client: ServiceClient;
  onSave(target: SaveTarget): Promise<ServiceResult<{ noteUrl: string }>>;
  onError(error: ServiceError): void;
}) {
  const [locations, setLocations] = useState<SaveLocations | null>(null);
  const [workspaceId, setWorkspaceId] = useState<string | null>(null);
  const [folderId, setFolderId] = useState(kRoot);
  const [saving, setSaving] = useState(false);
  const [noteUrl, setNoteUrl] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    void loadSaveLocations(client).then((result) => {
      if (!live) return;
      if (!result.ok) {
        onError(result.error);
        return;
      }
      setLocations(result.value);
      setWorkspaceId(defaultWorkspaceId(result.value.workspaces));
    });
    return () => {
      live = false;
    };
  }, [client, onError]);

  if (noteUrl !== null)
    return (
      <p role="status" className="connection-saved">
        {kSavedText} <a href={noteUrl}>{kOpenNoteLabel}</a>
      </p>
    );

  const save = async () => {
    if (!workspaceId || saving) return;
    setSaving(true);
    const saved = await onSave({ workspaceId, folderId: folderId === kRoot ? null : folderId });
    setSaving(false);
    if (saved.ok) setNoteUrl(saved.value.noteUrl);
    else onError(saved.error);
  };

  const folders = locations ? foldersOf(locations, workspaceId) : [];
  return (
    <div className="connection-save">
      <label>
        {kOrvaneWorkspaceLabel}
        <select
          value={workspaceId ?? ""}
          disabled={!locations || saving}
          onChange={(event) => {
            setWorkspaceId(event.target.value || null);
            setFolderId(kRoot);
          }}
        >
          <option value="" disabled>
            {kChooseWorkspaceText}
          </option>
          {locations?.workspaces.map((workspace) => (
            <option key={workspace.id} value={workspace.id}>
              {workspace.name}
            </option>
          ))}
        </select>
      </label>
      <label>
        {kSaveLocationLabel}
        <select
          value={folderId}
          disabled={!workspaceId || saving}
          onChange={(event) => setFolderId(event.target.value)}
        >
          <option value="-" disabled>
            {kChooseLocationText}
          </option>
          <option value={kRoot}>{kWorkspaceRootLabel}</option>
          {folders.map((folder) => (
            <option key={folder.id} value={folder.id}>
              {folder.name}
            </option>
          ))}
        </select>
      </label>
      <button
        type="button"
        className="auth-primary"
        disabled={!workspaceId || saving}
        onClick={() => void save()}
      >
        {saving ? kSavingLabel : kSaveToOrvaneLabel}
      </button>
    </div>
  );
}
