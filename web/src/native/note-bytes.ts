// A large note as `vault_read_text` answers it: its time in decimal digits, a line feed, then
// its UTF-8 text. A JSON answer of 50 MB cost the page two long tasks (turning the bytes into a
// string, then parsing that string), each over a tenth of a second with nothing else running;
// here the text is decoded a slice at a time, each slice in a task of its own, so keys and
// paint get turns in between. The text is decoded exactly as the JSON read gives it: a
// byte-order mark stays, and the native side has already refused anything that is not UTF-8.

import type { NoteContent } from "./commands";

/** Bytes decoded per task: a few milliseconds of decoding. */
export const kDecodeSliceBytes = 2 << 20;

export const kBadNoteBytesText = "The note's text arrived without its time";

const kLineFeed = 10;
const kLongestTime = 20;

/** Waits for a turn of the event loop. */
export type Pause = () => Promise<void>;

// A message rather than a timer: timers set one after another are held back 4 ms each.
const nextTask: Pause = () =>
  new Promise((done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      done();
    };
    channel.port2.postMessage(null);
  });

/** The note in `bytes`; rejects with `kBadNoteBytesText` when they do not start with a time. */
export async function noteFromTextBytes(
  path: string,
  bytes: ArrayBuffer,
  pause: Pause = nextTask,
  slice = kDecodeSliceBytes,
): Promise<NoteContent> {
  const all = new Uint8Array(bytes);
  const end = all.subarray(0, kLongestTime + 1).indexOf(kLineFeed);
  const time = end > 0 ? String.fromCharCode(...all.subarray(0, end)) : "";
  if (!/^[0-9]+$/.test(time)) throw kBadNoteBytesText;
  const decoder = new TextDecoder("utf-8", { ignoreBOM: true });
  const pieces: string[] = [];
  for (let from = end + 1; from < all.length; from += slice) {
    if (pieces.length > 0) await pause();
    const to = Math.min(all.length, from + slice);
    pieces.push(decoder.decode(all.subarray(from, to), { stream: to < all.length }));
  }
  return { path, markdown: pieces.join(""), modified: Number(time) };
}
