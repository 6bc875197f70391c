// The check a term data file passes in the page before it is uploaded.
import { arr, obj, type Json } from './values';

export const TERM_FILE_LIMIT = 8_388_608;

export type TermFileCheck =
  | { ok: false; why: 'empty' | 'tooBig' | 'notJson' | 'notObject' | 'unknown' }
  | { ok: false; why: 'otherDept'; dept: string }
  | { ok: true; keys: string[]; unit: string; counts: { offerings: number; groups: number; people: number; weeks: number; events: number } };

const NESTS = ['sheet', 'board', 'term', 'data', 'calendar'] as const;

const size = (v: unknown): number => (Array.isArray(v) ? v.length : obj(v) ? Object.keys(v as Json).length : 0);

function lookUp(top: Json, key: string): unknown {
  if (key in top) return top[key];
  for (const n of NESTS) {
    const inner = obj(top[n]);
    if (inner && key in inner) return inner[key];
  }
  return undefined;
}

function countEvents(top: Json): number {
  const dept = lookUp(top, 'deptEvents');
  if (dept !== undefined) return size(dept);
  const events = lookUp(top, 'events');
  if (events !== undefined) return size(events);
  const cal = obj(top.calendar);
  return cal ? arr(cal.inst).length + arr(cal.dept).length : 0;
}

export function checkTermFile(text: string, unit: string): TermFileCheck {
  if (text.trim() === '') return { ok: false, why: 'empty' };
  if (text.length > TERM_FILE_LIMIT) return { ok: false, why: 'tooBig' };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { ok: false, why: 'notJson' };
  }
  const top = obj(parsed);
  if (!top) return { ok: false, why: 'notObject' };
  const counts = {
    offerings: size(lookUp(top, 'offerings')),
    groups: size(lookUp(top, 'groups')),
    people: size(lookUp(top, 'people')),
    weeks: size(lookUp(top, 'weeks')),
    events: countEvents(top),
  };
  if (Object.values(counts).every((n) => n === 0)) return { ok: false, why: 'unknown' };
  const key = obj(top.dept)?.key;
  if (typeof key === 'string' && key !== unit) return { ok: false, why: 'otherDept', dept: key };
  return { ok: true, keys: Object.keys(top).slice(0, 12), unit: typeof key === 'string' ? key : unit, counts };
}
