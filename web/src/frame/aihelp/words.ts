// Word sketches of AI drafts: enough to tell later how much of a draft the person changed, without keeping its text.

const WORD = /[\p{L}\p{M}\p{N}]+/gu;
const SKETCH_SIZE = 128;

export function words(text: string): string[] {
  return text.toLowerCase().match(WORD) ?? [];
}

/** 32-bit FNV-1a over the UTF-16 code units of the text. */
export function fnv1a32(text: string): number {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193);
  }
  return h >>> 0;
}

export function word_hash(word: string, salt: string): number {
  return fnv1a32(`${salt}\u0000${word}`);
}

export function word_sketch(text: string, salt: string): number[] {
  const hashes = new Set(words(text).map((w) => word_hash(w, salt)));
  return [...hashes].sort((a, b) => a - b).slice(0, SKETCH_SIZE);
}

export type Change = 'none' | 'few' | 'some' | 'most';

export function sketch_change(sketch: readonly number[], text: string, salt: string): Change {
  if (sketch.length === 0) return 'none';
  const now = new Set(words(text).map((w) => word_hash(w, salt)));
  const gone = sketch.filter((h) => !now.has(h)).length / sketch.length;
  if (gone === 0) return 'none';
  if (gone < 1 / 3) return 'few';
  if (gone < 2 / 3) return 'some';
  return 'most';
}
