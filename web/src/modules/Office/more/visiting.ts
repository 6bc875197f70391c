// The visiting-days month as the place reads it: day counts, contracts, batch check states and the terms offered.
import { arr, num, obj, str, type Json } from '../model';
import { daysAfter } from './dates';

/** A day count: whole or one decimal; null reads "case by case". */
export function daysText(v: unknown): { key: string; vars: Record<string, unknown> } {
  const n = num(v);
  if (n === null) return { key: 'om.vd.caseByCase', vars: {} };
  return { key: 'om.vd.days', vars: { n: Number.isInteger(n) ? String(n) : n.toFixed(1) } };
}

export function contractText(c: unknown): { key: string; vars: Record<string, unknown> } {
  const o = obj(c);
  if (!o) return { key: 'om.vd.noContract', vars: {} };
  const per = num(o.perMonth);
  return per !== null ? { key: 'om.vd.limit', vars: { n: per, text: str(o.text) } } : { key: 'om.vd.noLimit', vars: { text: str(o.text) } };
}

export const BATCH_STATES = ['checked', 'again', 'sent', 'none'] as const;
export const batchStateKey = (state: unknown): string => `om.vd.b.${BATCH_STATES.find((s) => s === state) ?? 'waiting'}`;

/** Terms offered: not history, ended no earlier than 120 days before today, by start, the last three. */
export function visitTerms(terms: Json[], today: string): Json[] {
  const from = daysAfter(today, -120);
  return terms
    .filter((t) => t.history !== true && (!str(t.end) || str(t.end) >= from))
    .sort((a, b) => str(a.start).localeCompare(str(b.start)))
    .slice(-3);
}

/** The batches still to check the month. */
export const unchecked = (month: Json): Json[] =>
  arr(month.batches)
    .map(obj)
    .filter((b): b is Json => b !== null && b.state !== 'checked' && b.state !== 'sent' && b.state !== 'none');

/** Sending a month without every check: the batches not checked and the line under the button, which says the
 * working days have passed or from when it opens; null when every batch has checked. */
export function withoutRow(month: Json): { batches: string; open: boolean; line: { key: string; vars: Record<string, unknown> } } | null {
  const names = unchecked(month).map((b) => str(b.name) || str(b.id));
  if (names.length === 0) return null;
  const open = month.mayWithout === true;
  const n = num(month.waitDays);
  const vars = { n: n ?? '', date: str(month.withoutFrom) };
  return { batches: names.join(', '), open, line: { key: open ? 'os.vd.withoutOpen' : vars.date ? 'os.vd.withoutFrom' : 'os.vd.withoutLater', vars } };
}

/** The names of the batches a month was sent without. */
export const sentWithout = (sent: Json): string =>
  arr(sent.without)
    .map((b) => (typeof b === 'string' ? b : str(obj(b)?.name) || str(obj(b)?.id)))
    .filter(Boolean)
    .join(', ');
