// The online service's procedures for folder roots. The service is reached through a small
// remote-procedure interface (`RootService`); its working is the service's own, and these calls
// rely only on the parameters and answer fields named here. Credentials go to the service and
// to storage, never into an error text or a log.

import type { FolderRoot } from "./registry";
import { readRootWriter, writeRootWriter, type RootWriter } from "./writer";
import type { KeyValueStorage } from "../base/storage";

export const kFolderConnectionFailedText = "Folder connection failed";
export const kConnectedElsewhereCode = "root_connected_elsewhere";
export const kAdoptSliceSize = 20_000;

export interface ServiceError {
  message: string;
  code?: string;
}

export interface ServiceAnswer {
  data: unknown;
  error: ServiceError | null;
}

export interface RootService {
  rpc(procedure: string, params: Record<string, unknown>): Promise<ServiceAnswer>;
}

/** A failure of the service, carrying its code when it has one. */
export class RootServiceError extends Error {
  readonly code: string | undefined;
  constructor(message: string, code?: string) {
    super(message);
    this.name = "RootServiceError";
    this.code = code;
  }
}

async function call(
  service: RootService,
  procedure: string,
  params: Record<string, unknown>,
): Promise<unknown> {
  const { data, error } = await service.rpc(procedure, params);
  if (error) throw new RootServiceError(error.message, error.code);
  return data;
}

export interface ConnectedRoot {
  root: FolderRoot;
  credential: RootWriter;
}

export async function connectRootOnline(
  service: RootService,
  root: FolderRoot,
  userId: string,
  storage: KeyValueStorage,
  takeover = false,
): Promise<ConnectedRoot> {
  const stored = readRootWriter(storage, userId, root.id);
  if (stored && !takeover) return { root, credential: stored };
  const data = (await call(service, "connect_folder_root", {
    p_root_id: root.id,
    p_name: root.name,
    p_takeover: takeover,
  })) as Record<string, unknown> | null;
  const answer = data ?? {};
  if (answer.connected === false && answer.reason === kConnectedElsewhereCode) {
    throw new RootServiceError(kConnectedElsewhereCode, kConnectedElsewhereCode);
  }
  const { connected, writer, generation, reason } = answer;
  if (
    connected !== true ||
    typeof writer !== "string" ||
    writer === "" ||
    !Number.isInteger(generation) ||
    (generation as number) < 1
  ) {
    throw new RootServiceError(
      typeof reason === "string" && reason !== "" ? reason : kFolderConnectionFailedText,
    );
  }
  const credential: RootWriter = { writer, generation: generation as number };
  writeRootWriter(storage, userId, root.id, credential);
  return { root, credential };
}

export function activateRootOnline(
  service: RootService,
  root: FolderRoot,
  credential: RootWriter,
  noteCount: number,
): Promise<unknown> {
  return call(service, "activate_folder_root", {
    p_root_id: root.id,
    p_writer: credential.writer,
    p_generation: credential.generation,
    p_note_count: noteCount,
  });
}

export function deactivateRootOnline(
  service: RootService,
  root: FolderRoot,
  credential: RootWriter,
): Promise<unknown> {
  return call(service, "deactivate_folder_root", {
    p_root_id: root.id,
    p_writer: credential.writer,
  });
}

/** Sends the paths in slices, one call per slice in order; the first failure ends it. */
export async function adoptRootDocs(
  service: RootService,
  root: FolderRoot,
  credential: RootWriter,
  paths: readonly string[],
): Promise<void> {
  for (let start = 0; start < paths.length; start += kAdoptSliceSize) {
    await call(service, "adopt_folder_docs", {
      p_root_id: root.id,
      p_writer: credential.writer,
      p_generation: credential.generation,
      p_paths: paths.slice(start, start + kAdoptSliceSize),
    });
  }
}
