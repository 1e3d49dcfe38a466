// Sync of account notes with the online service: the account store over its remote side, and
// the remote side itself, which the folder mirrors share.

export type { CloudNote, Placement, Recovery } from "./cloud-note";
export type {
  CloudSync,
  CloudSyncDeps,
  PulledPage,
  PushResult,
  Reconciliation,
  RevEntry,
  SyncScope,
} from "./cloud-sync";
export type { CloudStore, CloudStoreDeps, KeepServerOutcome, RejectedWrite } from "./cloud-store";
export type { CloudRecords } from "./cloud-records";
export type { CloudStatus, StatusReport } from "./status-texts";
export type { StoreScope } from "./cloud-keys";
export type { SyncService } from "./remote-call";
export { createCloudSync } from "./cloud-sync";
export { createCloudStore } from "./cloud-store";
export { memoryCloudRecords, openCloudRecords } from "./cloud-records";
export { cloudPrefix, kActiveUidKey, kCloudDatabase } from "./cloud-keys";
export { buildConflictCopy, conflictSuffix, webSha256Hex } from "./conflict-copy";
export {
  CloudTimeoutError,
  CloudUnavailableError,
  FolderRootRevokedError,
  NotAuthenticatedError,
  isNetworkFailure,
  kCloudTimedOutText,
  kFolderRevokedText,
  kSignInRequiredText,
} from "./errors";
export type {
  NoteBar,
  NoteBarAction,
  NoteBarActionId,
  NoteBarInput,
  NoteBarKind,
  NoteBarRole,
} from "./note-bars";
export {
  kNoteBarOutcomes,
  kNoteBarTexts,
  kResolveEditAction,
  kRetryNoteAction,
  noteBars,
} from "./note-bars";
export type {
  Activation,
  FolderMirrors,
  FolderSyncControl,
  FolderSyncControlDeps,
} from "./folder-sync-control";
export {
  createFolderSyncControl,
  kAccountChangedText,
  kForeignFolderText,
  kSyncUnavailableText,
} from "./folder-sync-control";
export type {
  BaselineEntry,
  DeleteIntent,
  DeleteIntents,
  DeletionLook,
  DeletionState,
  MirrorStatus,
  ServiceRev,
  Tombstone,
} from "./mirror-deletions";
export {
  advanceDeletions,
  kRestorationHeldLead,
  restorationHold,
  rootStateOfMirror,
  tombstoneFor,
} from "./mirror-deletions";
export type { RemapOutcome } from "./mirror-remaps";
export { kCannotRemapCode, kUnknownOldNoteCode, remapOutcome } from "./mirror-remaps";
