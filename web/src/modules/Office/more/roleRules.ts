// Giving and taking roles, inviting the Head, the acting-Head order, renewing a tenure and the weeks not
// available: which form entries are refused (as catalogue keys) before anything is sent.
import { arr, str, type Json } from '../model';

export const GIVE_ROLES = ['ttc', 'office', 'coord', 'viewer', 'head'] as const;

/** A holder row that is in force and not waiting: an invitation or a pending order does not count. */
const inForce = (h: Json) => h.invited !== true && h.pending !== true && h.now !== false;

/** Whether a holder row is the caller's own: by the server's mark, the person's name or the account name. */
export const isMine = (h: Json, names: string[]): boolean => h.mine === true || names.filter(Boolean).includes(str(h.name));

/**
 * Why "Take away" is refused for a row, as a catalogue key (or the gate's own refusal), or null when it may be sent.
 * `rolesGate` is true or the gate's refusal.
 */
export function takeAwayRefusal(row: Json, all: Json[], names: string[], rolesGate: true | { why: string }): string | { why: string } | null {
  if (row.fromUnit === true || row.unitMember === true) return row.unitMember === true ? 'os.ro.unitMember' : 'os.ro.unitRole';
  if (rolesGate !== true) return rolesGate;
  if (row.role === 'head' && row.acting !== true && inForce(row)) {
    const heads = all.filter((h) => h.role === 'head' && h.acting !== true && inForce(h));
    if (heads.length <= 1) return isMine(row, names) ? 'os.ro.onlyHeadSelf' : 'os.ro.keepHead';
  }
  return null;
}

/** The roles the give-a-role form offers: only the Head's for someone who may appoint but not give roles. */
export const rolesToGive = (mayGive: boolean): string[] => (mayGive ? [...GIVE_ROLES] : ['head']);

/** The form's first refusal, or null. */
export function giveRefusal(f: { person: string; role: string; programme: string }): string | null {
  if (!f.person) return 'os.ro.choosePerson';
  if (f.role === 'coord' && !f.programme) return 'os.ro.chooseProgramme';
  return null;
}

/** Which gate governs giving this role: the Head's role without the roles gate is the appointer's. */
export const giveGate = (role: string, mayGiveRoles: boolean): 'roles' | 'appoint' => (role === 'head' && !mayGiveRoles ? 'appoint' : 'roles');

export const inviteRefusal = (name: string, address: string): string | null => (!name.trim() || !address.trim() ? 'os.inv.fillBoth' : null);

/** The acting-Head order form's first refusal, or null. */
export function actingRefusal(f: { person: string; from: string; until: string; order: string }): string | null {
  if (!f.person) return 'os.ro.choosePerson';
  if (!f.from || !f.until) return 'os.ah.giveDates';
  if (f.until < f.from) return 'os.ah.endsBefore';
  if (!f.order.trim()) return 'os.ah.giveRef';
  return null;
}

/** The acting orders among the holder rows: waiting for confirmation, and in force. */
export function actingOrders(holders: Json[]): { waiting: Json[]; inForce: Json[] } {
  const acting = holders.filter((h) => h.acting === true || (h.acting && typeof h.acting === 'object'));
  return { waiting: acting.filter((h) => h.pending === true), inForce: acting.filter((h) => h.pending !== true) };
}

/** Whether the caller may take a waiting order back: recorded by them, or behind a claim of their own. */
export const mayTakeOrderBack = (h: Json, names: string[]): boolean => h.byMe === true || h.mine === true || names.filter(Boolean).includes(str(h.by));

/** The renewal's refusal: a date is needed and must be later than the present end. */
export function renewRefusal(until: string, presentEnd: string): { key: string; d?: string } | null {
  if (!until) return { key: 'os.rn.noDate' };
  if (presentEnd && until <= presentEnd) return { key: 'os.rn.notLater', d: presentEnd };
  return null;
}

/** The terms the weeks-not-available dialog offers: not history, not ended before today, by start. */
export function openTerms(terms: Json[], today: string): Json[] {
  return terms.filter((t) => t.history !== true && str(t.end) >= today).sort((a, b) => str(a.start).localeCompare(str(b.start)));
}

/** The dialog's first term: the current one when offered, else the last offered, else the term in use. */
export function firstOpenTerm(offered: Json[], today: string, inUse: string): string {
  const current = offered.find((t) => str(t.start) <= today && today <= str(t.end));
  return str(current?.key) || str(offered[offered.length - 1]?.key) || inUse;
}

/** Silent teachers of a batch on the status panel. */
export const silentOf = (b: Json): { name: string; courses: string[] }[] =>
  arr<Json>(b.silent).map((s) => ({ name: str(s.name), courses: arr(s.courses).map((c) => str(c)) }));

/**
 * The unit's members the holders table lists beside the role holders: active members other than students, each with
 * their unit role, unless a holder row from the unit already names them.
 */
export function memberRows(members: Json[], holders: Json[]): Json[] {
  const fromUnit = new Set(holders.filter((h) => h.fromUnit === true).map((h) => str(h.name)));
  return members
    .filter((m) => str(m.state) === 'active' && str(m.role) !== 'student' && !fromUnit.has(str(m.name)))
    .map((m) => ({ id: `member-${String(m.id ?? m.name)}`, name: str(m.name), role: str(m.role), unitMember: true, mine: m.me === true }));
}
