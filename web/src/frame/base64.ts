// Bytes as base64 text, for files and recordings sent in a JSON body.

/** Bytes as base64, taken in chunks so a large buffer does not overflow the call stack. */
export function bytesBase64(bytes: Uint8Array): string {
  let bin = '';
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(bin);
}

/** A blob's (or file's) bytes as base64, without a data-address prefix. */
export async function blobBase64(blob: Blob): Promise<string> {
  return bytesBase64(new Uint8Array(await blob.arrayBuffer()));
}
