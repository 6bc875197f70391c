// The unit's names as the Name and words page edits them: what the form starts from, its checks and the body sent.
import type { Unit, UnitKind } from './units';

export const UNIT_KINDS: readonly UnitKind[] = ['school', 'department', 'centre', 'lab', 'programme-office'];

export interface UnitNames {
  name: string;
  short: string;
  kind: UnitKind;
  head: string;
}

export function namesOf(u: Unit): UnitNames {
  return { name: u.name ?? '', short: u.short ?? '', kind: u.kind && UNIT_KINDS.includes(u.kind) ? u.kind : 'department', head: u.words?.head ?? 'Head' };
}

/** The first problem with the names, as a catalogue key, or null; checked before any call. */
export function checkNames(f: UnitNames): string | null {
  const name = f.name.trim();
  const short = f.short.trim();
  return name.length < 2 || !short ? 'ofc.e.name-needed' : null;
}

/** The rename body: the name fields, and the unit's words with the head's title in them. */
export function namesBody(f: UnitNames, words: Record<string, string> | undefined): Record<string, unknown> {
  return { name: f.name.trim(), short: f.short.trim(), kind: f.kind, words: { ...(words ?? {}), head: f.head } };
}
