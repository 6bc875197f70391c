// Roles, claims and the permission matrix as the roles place reads them: claim groups, the claim form's checks,
// the matrix's cells and what was changed in it.
import { arr, obj, str, type Json } from '../model';

export type ClaimGroup = 'mine' | 'answer' | 'recorded' | 'done';

/** Where a claim is listed: the caller's own, open ones to answer or recorded by the caller, and answered ones. */
export function claimGroup(c: Json, callerName: string | null): ClaimGroup {
  if (c.mine === true || (callerName !== null && c.name === callerName && c.acting !== true)) return 'mine';
  if (c.state !== 'open') return 'done';
  if (c.acting === true && c.name !== callerName) {
    const byMe = c.byMe === true || (c.byMe === undefined && c.can !== true);
    if (byMe) return 'recorded';
  }
  return 'answer';
}

/** Whether the caller is offered Confirm and Decline: never on their own claim, whatever the server says. */
export const mayAnswer = (c: Json, callerName: string | null): boolean =>
  claimGroup(c, callerName) === 'answer' && c.can === true;

export const CLAIM_ROLES = ['coord', 'office', 'head'] as const;
export const REASON_LIMIT = 400;

/** The claim form's refusal (a catalogue key, or the server's own sentence), or null when it may be sent. */
export function claimRefusal(
  f: { role: string; programme: string; reason: string },
  claimable: Record<string, true | string>,
): { key: string } | { text: string } | null {
  const can = claimable[f.role];
  if (can !== true) return typeof can === 'string' ? { text: can } : { key: 'om.cl.askLead' };
  if (!f.reason.trim()) return { key: 'om.cl.sayWhy' };
  if (f.role === 'coord' && !f.programme) return { key: 'om.cl.pickProgramme' };
  return null;
}

/** The role offered first in the claim form: the first claimable one, else the programme coordinator. */
export const firstClaimable = (claimable: Record<string, true | string>): string =>
  CLAIM_ROLES.find((r) => claimable[r] === true) ?? 'coord';

// --- the permission matrix ---

export interface Cell {
  v: unknown;
  base: unknown;
  changed: { on: boolean; by: string; at: string } | null;
  flip: string | null;
}
export interface Matrix {
  roles: string[];
  caps: string[];
  cells: Record<string, Record<string, Cell>>;
}

export function readMatrix(raw: unknown): Matrix {
  const m = obj(raw) ?? {};
  const roles = arr(m.roles).map((x) => str(x)).filter(Boolean);
  const caps = arr(m.caps).map((x) => str(x)).filter(Boolean);
  const cells: Matrix['cells'] = {};
  for (const r of roles) {
    cells[r] = {};
    for (const c of caps) {
      const x = obj(obj(obj(m.cells)?.[r])?.[c]) ?? {};
      const ch = obj(x.changed);
      cells[r][c] = {
        v: x.v ?? 0,
        base: x.base ?? x.v ?? 0,
        changed: ch ? { on: ch.on === true, by: str(ch.by), at: str(ch.at) } : null,
        flip: typeof x.flip === 'string' && x.flip ? x.flip : null,
      };
    }
  }
  return { roles, caps, cells };
}

/** A cell's value as a catalogue key: "Yes", "—" or its condition. */
export function cellKey(v: unknown): string {
  if (v === 1 || v === true) return 'om.mx.yes';
  if (v === 'own' || v === 'deleg' || v === 'nohead') return `om.mx.${v}`;
  return 'om.mx.no';
}

/** The same value in the selected cell's sentence, where 0 reads "No". */
export const cellWordKey = (v: unknown): string => (cellKey(v) === 'om.mx.no' ? 'om.mx.noWord' : cellKey(v));

/** The cells the Head changed, capability by capability in the matrix's order. */
export function matrixChanges(m: Matrix): { cap: string; role: string; on: boolean; by: string; at: string }[] {
  const out: { cap: string; role: string; on: boolean; by: string; at: string }[] = [];
  for (const cap of m.caps)
    for (const role of m.roles) {
      const ch = m.cells[role]?.[cap]?.changed;
      if (ch) out.push({ cap, role, ...ch });
    }
  return out;
}

/** Whether turning the cell flips it on (it is off now) and whether the caller may. */
export function flipOf(cell: Cell): { on: boolean; refusal: string | null } {
  const isOn = cell.v !== 0 && cell.v !== false && cell.v !== null;
  return { on: !isOn, refusal: cell.flip };
}

// --- acting-Head orders among the claims ---

export interface OrderWords {
  head: string;
  lead: string;
  you: string;
  office: string;
  date: (d: string) => string;
}

/** An acting order's title: the person it names reads that it names them while it waits; anyone else reads the
 * order with who recorded it ("you", the recorder, or the office when the server does not say). */
export function orderTitle(c: Json, callerName: string | null, headless: boolean, w: OrderWords): { key: string; vars: Record<string, string> } {
  const vars = { name: str(c.name), head: w.head, from: w.date(str(c.from)), to: w.date(str(c.to)), ref: str(c.order) };
  if (c.state === 'open' && callerName !== null && c.name === callerName) return { key: 'os.cl.namesYou', vars: { ...vars, who: headless ? w.lead : w.head } };
  const by = c.byMe === true ? w.you : str(c.recordedBy) || w.office;
  return { key: 'os.cl.order', vars: { ...vars, by } };
}

/** The notes under an open acting order: who it waits for (when the caller recorded it) and when it lapses. */
export function orderNotes(c: Json, group: ClaimGroup, headless: boolean, date: (d: string) => string): { key: string; vars: Record<string, string> }[] {
  if (c.state !== 'open') return [];
  const out: { key: string; vars: Record<string, string> }[] = [];
  if (group === 'recorded') out.push({ key: headless ? 'os.cl.waitsLead' : 'os.cl.waitsHead', vars: {} });
  if (str(c.until)) out.push({ key: 'os.cl.lapses', vars: { date: date(str(c.until).slice(0, 10)) } });
  return out;
}

/** Whether a claim row offers taking it back: the caller's own open claim, or an open order they recorded. */
export const mayTakeClaimBack = (c: Json, group: ClaimGroup): boolean => c.state === 'open' && (group === 'mine' || (group === 'recorded' && c.acting === true));
