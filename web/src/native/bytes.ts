// Bytes on their way to a native command. The commands take "an array of byte values" as JSON,
// and JSON.stringify turns a Uint8Array into an object keyed "0", "1", …, so every byte argument
// passes through here as a plain array of numbers.

export function byteArray(bytes: Uint8Array): number[] {
  return Array.from(bytes);
}
