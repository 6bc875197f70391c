// People records' rules: the contract as text and back, contact details that may never be kept, the record form's
// refusals and the tenure tag.
export type ContractKind = '' | 'week' | 'months';

/** The stored contract text from the form, or null when the number does not fit its kind. */
export function contractText(kind: ContractKind, n: string): string | null {
  if (kind === '') return '';
  if (kind === 'week') {
    if (!/^\d{1,2}(\.5)?$/.test(n)) return null;
    const v = Number(n);
    return v > 0 && v <= 6 ? `${n} days a week` : null;
  }
  if (!/^\d{1,2}$/.test(n) || Number(n) <= 0) return null;
  return `${Number(n)} months a year`;
}

export function readContract(text: string): { kind: ContractKind; n: string } {
  const m = /^(\d{1,2}(?:\.5)?) (days a week|months a year)$/.exec(text.trim());
  if (!m) return { kind: '', n: '' };
  return { kind: m[2] === 'days a week' ? 'week' : 'months', n: m[1]! };
}

/** The contract in words as a catalogue key and values. */
export function contractWords(text: string, personKind: string): { key: string; vars: Record<string, unknown> } {
  const c = readContract(text);
  if (c.kind === 'week') return { key: 'om.rec.perWeek', vars: { n: c.n, m: String(Math.round(Number(c.n) * 4 * 10) / 10) } };
  if (c.kind === 'months') return { key: 'om.rec.perYear', vars: { n: c.n } };
  return { key: personKind === 'visiting' || personKind === 'adjunct' ? 'om.rec.toConfirm' : 'om.rec.dash', vars: {} };
}

/** An e-mail-like text, or a run of digits, blanks, brackets and dashes (optionally after "+") with 10 or more digits. */
export function hasContact(text: string): boolean {
  if (/[^\s@]+@[^\s@]+\.[^\s@]+/.test(text)) return true;
  for (const run of text.match(/\+?[\d\s()-]+/g) ?? []) if ((run.match(/\d/g) ?? []).length >= 10) return true;
  return false;
}

/** The record form's first refusal, in order, as a catalogue key; null when it may be saved. */
export function recordRefusal(f: { contractKind: ContractKind; contractN: string; tenureFrom: string; tenureUntil: string; home: string }): string | null {
  if (contractText(f.contractKind, f.contractN) === null) return 'om.rec.badContract';
  if (f.tenureFrom && f.tenureUntil && f.tenureUntil < f.tenureFrom) return 'om.rec.endsBefore';
  if (hasContact(f.home)) return 'om.rec.noContact';
  return null;
}

/** The Monday-started weeks of a term, from the Monday on or before its start, at most 30. */
export function termWeeks(start: string, end: string): { n: number; monday: string }[] {
  const t = Date.parse(`${start}T00:00:00Z`);
  const e = Date.parse(`${end}T00:00:00Z`);
  if (!Number.isFinite(t) || !Number.isFinite(e)) return [];
  const first = t - ((new Date(t).getUTCDay() + 6) % 7) * 86_400_000;
  const out: { n: number; monday: string }[] = [];
  for (let m = first, n = 1; m <= e && n <= 30; m += 7 * 86_400_000, n++) out.push({ n, monday: new Date(m).toISOString().slice(0, 10) });
  return out;
}

export const KINDS = ['faculty', 'visiting', 'adjunct', 'staff', 'other'] as const;
export type Filter = 'all' | 'visiting' | 'faculty';
export const shownBy = (filter: Filter, kind: string): boolean =>
  filter === 'all' || (filter === 'visiting' ? kind === 'visiting' || kind === 'adjunct' : kind === 'faculty');

/** A visiting or adjunct person whose tenure ends before the current term does is tagged "ends {d}". */
export const tenureEndsEarly = (kind: string, until: string, termEnd: string): boolean =>
  (kind === 'visiting' || kind === 'adjunct') && until !== '' && termEnd !== '' && until < termEnd;
