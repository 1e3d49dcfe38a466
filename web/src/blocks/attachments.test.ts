import { describe, expect, it } from "vitest";
import {
  attachmentResolve,
  attachmentUpload,
  kNoAccount,
  type AttachmentService,
} from "./attachments";

const service = (over: Partial<AttachmentService> = {}) => {
  const uploads: { bucket: string; path: string; type: string }[] = [];
  const value: AttachmentService = {
    userId: () => "user-1",
    upload: async (bucket, path, _file, type) => {
      uploads.push({ bucket, path, type });
      return { error: null };
    },
    signedUrl: async (_bucket, path, seconds) => `https://files.example/${path}?ttl=${seconds}`,
    ...over,
  };
  return { value, uploads };
};

const run = async (target: AttachmentService, file: File, noteId: string | null = "n1") => {
  const notices: string[] = [];
  const upload = attachmentUpload(
    target,
    () => noteId,
    (text) => notices.push(text),
  );
  const outcome = await upload(file).then(
    (url) => ({ url }),
    (error: Error) => ({ error: error.message }),
  );
  return { outcome, notices };
};

describe("attachments", () => {
  it("stores the file under the user, the note and its digest, and answers the attachment address", async () => {
    const { value, uploads } = service();
    const { outcome } = await run(value, new File(["hello"], "Photo.PNG", { type: "image/png" }));
    // SHA-256 of "hello" begins 2cf24dba5fb0a30e.
    expect(outcome).toEqual({ url: "attachment://user-1/n1/2cf24dba5fb0a30e.png" });
    expect(uploads).toEqual([
      { bucket: "attachments", path: "user-1/n1/2cf24dba5fb0a30e.png", type: "image/png" },
    ]);
  });

  it.each([
    [
      "a file over 25 MB",
      () => service().value,
      new File([new Uint8Array(26_214_401)], "big.bin"),
      "That file is 25 MB — the limit is 25 MB.",
    ],
    ["no signed-in user", () => kNoAccount, new File(["x"], "a.txt"), "Sign in to attach files."],
    [
      "the service's message",
      () => service({ upload: async () => ({ error: "Bucket full" }) }).value,
      new File(["x"], "a.txt"),
      "Bucket full",
    ],
    [
      "a failure without a message",
      () => service({ upload: async () => Promise.reject(new Error("")) }).value,
      new File(["x"], "a.txt"),
      "Upload failed.",
    ],
  ])("refuses %s with its text", async (_name, make, file, text) => {
    const { outcome, notices } = await run(make(), file);
    expect(outcome).toEqual({ error: text });
    expect(notices).toEqual([text]);
  });

  it("shows an attachment through a signed address, else its own text", async () => {
    expect(await attachmentResolve(service().value)("attachment://user-1/n1/x.png")).toBe(
      "https://files.example/user-1/n1/x.png?ttl=3600",
    );
    expect(await attachmentResolve(kNoAccount)("attachment://user-1/n1/x.png")).toBe(
      "attachment://user-1/n1/x.png",
    );
    expect(await attachmentResolve(service().value)("https://elsewhere.example/a.png")).toBe(
      "https://elsewhere.example/a.png",
    );
  });
});
