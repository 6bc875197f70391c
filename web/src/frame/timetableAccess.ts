// The caller's timetable access: per unit of an active membership, whether the unit has a timetable for them
// (`myTimetable`) or a student's week (`myWeek`). Read once when first needed, again on "kelm-office-me", emptied at
// every person reset; each change is announced with "kelm-timetable-access".
import { useEffect, useState } from 'react';
import { api } from './apiCore';
import { onPersonReset } from './kit3';

export interface UnitAccess {
  slug: string;
  short: string;
  home: boolean;
  state: 'ok' | 'off' | 'none' | 'error';
  unitRole: string;
  myTimetable: boolean;
  myWeek: boolean;
}

const READ_ROLES = ['faculty', 'staff', 'office', 'head', 'student'];

const rec = (v: unknown): Record<string, unknown> | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null);
const text = (v: unknown): string => (typeof v === 'string' ? v : '');

interface Membership {
  slug: string;
  short: string;
  role: string;
  home: boolean;
}

/** The active memberships the access is read for, the home unit first, each unit once. */
export function accessMemberships(me: unknown): Membership[] {
  const list = rec(me)?.memberships;
  const out: Membership[] = [];
  for (const m of Array.isArray(list) ? list : []) {
    const r = rec(m);
    const unit = rec(r?.unit);
    const slug = text(unit?.slug);
    const role = text(r?.role);
    if (!slug || text(r?.state) !== 'active' || !READ_ROLES.includes(role)) continue;
    out.push({ slug, short: text(unit?.short) || text(unit?.name) || slug, role, home: r?.home === true });
  }
  out.sort((a, b) => Number(b.home) - Number(a.home));
  return out.filter((m, i) => out.findIndex((x) => x.slug === m.slug) === i);
}

/** How the timetable service's identity reads for the caller (the Office's own reading of it). */
export type IdentityState = (me: unknown) => Exclude<UnitAccess['state'], 'error'>;

/** One unit's access from its membership and the timetable service's identity (null when it could not be read). */
export function unitAccess(m: Membership, identity: { me: unknown; terms: unknown } | null, stateOf: IdentityState): UnitAccess {
  const base = { slug: m.slug, short: m.short, home: m.home, unitRole: m.role, myWeek: m.role === 'student' };
  if (!identity) return { ...base, state: 'error', myTimetable: false };
  const roles = Array.isArray(rec(identity.me)?.roles) ? (rec(identity.me)!.roles as unknown[]) : [];
  return { ...base, state: stateOf(identity.me), myTimetable: m.role === 'faculty' || m.role === 'staff' || roles.includes('faculty') };
}

let access: UnitAccess[] | null = null;
let reading: Promise<void> | null = null;
let generation = 0;

const announce = () => window.dispatchEvent(new Event('kelm-timetable-access'));

/** What the access needs of the Office's client: a unit's identity as the server gives it, and the state it says. */
export interface OfficeReader {
  meRaw(unit: string, withTerms: boolean): Promise<{ me: unknown; terms: unknown } | null>;
  state: IdentityState;
}

// The Office's module is the App's to load; it hands the frame the way to its reader once, at start.
let loadOffice: (() => Promise<OfficeReader>) | null = null;
export function provideOfficeReader(load: () => Promise<OfficeReader>): void {
  loadOffice = load;
}

/** Reads the access again; a read started before a later one is dropped. */
export function rebuildAccess(): Promise<void> {
  const mine = ++generation;
  const run = (async () => {
    const me = await api('/v1/units/me').catch(() => null);
    const members = accessMemberships(me);
    // The Office's client comes with its module, which Home does not need before this read.
    if (!loadOffice) throw new Error('No Office reader was provided');
    const office = await loadOffice();
    const stateOf: IdentityState = (raw) => office.state(raw);
    const states = await Promise.all(members.map((m) => office.meRaw(m.slug, m.role !== 'student').then((r) => unitAccess(m, r, stateOf), () => unitAccess(m, null, stateOf))));
    if (mine !== generation) return;
    access = states;
    announce();
  })();
  reading = run;
  return run;
}

export const timetableAccess = (): UnitAccess[] | null => access;

/** The unit whose week a student sees, else the first unit with a timetable for the caller. */
export function weekUnit(list: UnitAccess[] | null): UnitAccess | null {
  if (!list) return null;
  return list.find((u) => u.myWeek) ?? list.find((u) => u.myTimetable && u.state === 'ok') ?? null;
}

onPersonReset(() => {
  generation++;
  access = null;
  reading = null;
  announce();
});

if (typeof window !== 'undefined') window.addEventListener('kelm-office-me', () => void rebuildAccess());

/** The access as a screen holds it; the first screen that needs it starts the read. */
export function useTimetableAccess(active = true): UnitAccess[] | null {
  const [list, setList] = useState(access);
  useEffect(() => {
    if (!active) return;
    const on = () => setList(access);
    window.addEventListener('kelm-timetable-access', on);
    if (!access && !reading) void rebuildAccess();
    on();
    return () => window.removeEventListener('kelm-timetable-access', on);
  }, [active]);
  return list;
}
