// Class codes: what counts as one, and how a code typed after "/join" is read.
const CODE = /^[A-Z][A-Z0-9]{0,3}-[A-Z0-9]{4}$/;
const OLDER_CODE = /^[A-Z][A-Z0-9]{0,3}-[A-Z]{4}$/;
const BARE = /^[A-Z][A-Z0-9]{0,3}[A-Z0-9]{4}$/;
const JOIN = /^\/join(?:-class)?(?:\s+([\s\S]*))?$/i;

/** One capital, up to three more capitals or digits, "-", four capitals or digits, with at least one digit. */
export function isClassCode(words: string): boolean {
  return CODE.test(words) && /\d/.test(words);
}

/** The codes of before: the same shape with four capitals after the dash and no digit at all. */
export function isOlderCode(words: string): boolean {
  return OLDER_CODE.test(words) && !/\d/.test(words);
}

/** A code typed after "/join": upper-cased, and a dash put before the last four characters when it has none. */
export function joinCode(typed: string): string | null {
  const up = typed.trim().toUpperCase();
  if (isClassCode(up)) return up;
  if (BARE.test(up)) {
    const dashed = `${up.slice(0, -4)}-${up.slice(-4)}`;
    if (isClassCode(dashed)) return dashed;
  }
  return null;
}

export type JoinWords = { kind: 'none' } | { kind: 'alone' } | { kind: 'code'; code: string } | { kind: 'notCode'; typed: string };

/** Reads words beginning "/join" (or "/join-class"): no join at all, the command alone, a code, or something else. */
export function readJoin(words: string): JoinWords {
  const m = JOIN.exec(words.trim());
  if (!m) return { kind: 'none' };
  const rest = (m[1] ?? '').trim();
  if (!rest) return { kind: 'alone' };
  const code = joinCode(rest);
  return code ? { kind: 'code', code } : { kind: 'notCode', typed: rest };
}
