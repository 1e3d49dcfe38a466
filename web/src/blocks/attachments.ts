// Attachments of file, image, audio and video blocks, kept in the online account's storage. The
// service is an interface: the account (signed-in user, storage bucket) is wired in by its owner.

import { attachmentPath, kAttachmentLimitBytes, kAttachmentTexts } from "./small-parts";
import { kAttachmentPrefix } from "./link-schemes";

export const kAttachmentBucket = "attachments";
export const kSignedUrlSeconds = 3600;

export interface AttachmentService {
  /** The signed-in user's id, or null. */
  userId(): string | null;
  /** Stores the bytes at `path` of the bucket, replacing any file there; a failure's message. */
  upload(
    bucket: string,
    path: string,
    file: Blob,
    contentType: string,
  ): Promise<{ error: string | null }>;
  /** A signed address for `path`, or null. */
  signedUrl(bucket: string, path: string, seconds: number): Promise<string | null>;
}

/** No account in this page: every upload asks the user to sign in. */
export const kNoAccount: AttachmentService = {
  userId: () => null,
  upload: async () => ({ error: kAttachmentTexts.signIn }),
  signedUrl: async () => null,
};

async function digest16(file: Blob): Promise<string> {
  const hash = new Uint8Array(await crypto.subtle.digest("SHA-256", await file.arrayBuffer()));
  return Array.from(hash.slice(0, 8), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

/** The editor's upload: refuses what it must with the user's texts (thrown, and notified). */
export function attachmentUpload(
  service: AttachmentService,
  noteId: () => string | null,
  notify: (text: string) => void,
) {
  const refuse = (text: string): never => {
    notify(text);
    throw new Error(text);
  };
  return async (file: File): Promise<string> => {
    if (file.size > kAttachmentLimitBytes) refuse(kAttachmentTexts.tooLarge(file.size));
    const user = service.userId();
    if (!user) refuse(kAttachmentTexts.signIn);
    const path = attachmentPath(user!, noteId(), await digest16(file), file.name);
    const answer = await service
      .upload(kAttachmentBucket, path, file, file.type || "application/octet-stream")
      .catch((error: unknown) => ({ error: error instanceof Error ? error.message : "" }));
    if (answer.error !== null) refuse(answer.error || kAttachmentTexts.failed);
    return kAttachmentPrefix + path;
  };
}

/** Showing an attachment: a signed address, else the "attachment://" text itself. */
export function attachmentResolve(service: AttachmentService) {
  return async (url: string): Promise<string> => {
    if (!url.startsWith(kAttachmentPrefix)) return url;
    const signed = await service
      .signedUrl(kAttachmentBucket, url.slice(kAttachmentPrefix.length), kSignedUrlSeconds)
      .catch(() => null);
    return signed ?? url;
  };
}
