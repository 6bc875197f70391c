// Small readers for the loosely typed answers of the Office service.
export type Json = Record<string, unknown>;

export const obj = (v: unknown): Json | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : null);
export const arr = <T = unknown>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);
export const str = (v: unknown, fallback = ''): string => (typeof v === 'string' ? v : fallback);
export const texts = (v: unknown): string[] => arr(v).filter((x): x is string => typeof x === 'string');
export const int = (v: unknown): number | null => (typeof v === 'number' && Number.isInteger(v) ? v : null);

/** A finite number, or a non-blank text that reads as one; anything else is null. */
export function num(v: unknown): number | null {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

const MOMENT = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2}))?$/;

/** Server moments are local to the server and carry no zone; they are read as UTC so every page agrees. */
export function parseMoment(v: unknown): number {
  if (typeof v !== 'string' || v.trim() === '') return NaN;
  const m = MOMENT.exec(v.trim());
  if (m) return Date.UTC(+m[1]!, +m[2]! - 1, +m[3]!, +m[4]!, +m[5]!, m[6] ? +m[6] : 0);
  return Date.parse(v);
}

/** Moments written by the sample server: date, a blank and time to the second, UTC. */
export function writeMoment(ms: number): string {
  return new Date(ms).toISOString().slice(0, 19).replace('T', ' ');
}

export const clone = <T>(v: T): T => structuredClone(v);
export const uniq = <T>(xs: Iterable<T>): T[] => [...new Set(xs)];
