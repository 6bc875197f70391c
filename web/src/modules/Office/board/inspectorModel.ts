// The inspector's rules as plain data: a course's credits in words, the draft's changes naming a course, a block's
// length and the weeks it may start in, the weeks a teacher's studios fill, the commands to try, whether a request
// may be marked done, and the next term's start as it is asked, answered and begun (`rollReducer`).
import { translate } from '../../../i18n/lang';
import { isPlaced, isStudio, namedOffs, type Offering, type Op } from '../model';

/** A course's credits, with the bulletin they come from and any note; said when the bulletins do not list it. */
export function creditText(o: Offering): string {
  const cr = o.credit;
  if (typeof cr?.C !== 'number') return translate('tt.in.notBulletins');
  const from = typeof cr.ltstc === 'string' && typeof cr.from === 'string' ? ` ${translate('tt.in.bulletin', { ltstc: cr.ltstc, from: cr.from })}` : '';
  const note = typeof cr.note === 'string' && cr.note ? ` ${cr.note}` : '';
  return `${cr.C}${from}${note}`;
}

/** The active draft's changes that name the course. */
export function draftOpsFor(drafts: { A: Op[]; B?: Op[] | null }, activeKey: 'A' | 'B', off: string): Op[] {
  return (activeKey === 'B' ? (drafts.B ?? []) : drafts.A).filter((op) => namedOffs(op).includes(off));
}

/** How many weeks a block runs: its placed span, else the length it asks for, else one. */
export function spanOf(o: Offering): number {
  return isPlaced(o) ? o.we! - o.w! + 1 : (o.len ?? 1);
}

/** The weeks a block of `len` weeks may start in, so that it ends by the term's last week. */
export function weekStarts(len: number, last: number): number[] {
  return Array.from({ length: Math.max(0, last - len + 1) }, (_, i) => i + 1);
}

/** The weeks the placed studios among `offs` fill, week by week (a week twice when two studios share it). */
export function studioWeeks(offs: Offering[]): number[] {
  return offs.flatMap((o) => (isPlaced(o) && isStudio(o) ? Array.from({ length: o.we! - o.w! + 1 }, (_, i) => o.w! + i) : []));
}

/** What the board tells the command line: its offerings, the term's last week and the teachers' names. */
export interface CommandBoard {
  offs: Offering[];
  last: number;
  names: string[];
  /** Whether the person may see teaching loads. */
  loads: boolean;
}

/** Commands to try, with this board's own codes and names; the load example only for those who may see loads. */
export function exampleCommands(b: CommandBoard): string[] {
  const last = Math.max(1, b.last);
  const wk = Math.min(6, last);
  const code = b.offs.find((o) => isStudio(o) && isPlaced(o))?.code ?? '';
  const [a, c] = b.names;
  return [
    code ? `move ${code} to week ${Math.min(7, last)}` : '',
    `who is free in week ${wk} afternoons`,
    a && c ? `swap ${a} and ${c} in week ${Math.min(5, last)}` : '',
    b.loads && a ? `show ${c ?? a}` : '',
    'clashes',
    `week ${wk}`,
  ].filter((x) => x);
}

/**
 * Why a request or note may not be marked done: it is done already, it is not the person's to mark (a note to the
 * Head or the office is theirs), or their access does not allow it; null when it may be.
 */
export function markRefusal<R>(
  item: { kind: string; to?: unknown; done?: unknown },
  role: string,
  asks: true | R,
): { why: 'done' } | { why: 'notYours' } | { why: 'gate'; gate: R } | null {
  const gateWhy = item.kind === 'request' ? asks : role === 'head' || role === 'office' ? (true as const) : asks;
  const mine = item.kind === 'request' || item.to === 'head' || item.to === 'office';
  if (item.done) return { why: 'done' };
  if (mine && gateWhy === true) return null;
  return gateWhy === true ? { why: 'notYours' } : { why: 'gate', gate: gateWhy as R };
}

/** The course a proposal is about: the one it moves, keeps, or the first of a pair. */
export function proposalFocus(op: Op): string {
  return String(op.off ?? op.keep ?? op.a ?? op.ra ?? '');
}

export interface RollAnswer {
  term?: { name?: string; start?: string; end?: string };
  weeks?: { n: number; start: string; end: string; days: number | null; note?: string; hol?: { d: string; t: string }[] }[];
  midsemAllow?: string[];
  toConfirm?: { d: string; t: string; week?: number | null; why: string }[];
  undo?: string | number;
}

/** Starting the next term: the dry run's answer, what failed, and whether the start is under way. */
export interface RollState {
  dry: RollAnswer | null;
  err: string | null;
  busy: boolean;
}

export const ROLL_START: RollState = { dry: null, err: null, busy: false };

export type RollAction = { kind: 'dry'; answer: RollAnswer } | { kind: 'starting' } | { kind: 'failed'; err: string };

export function rollReducer(s: RollState, a: RollAction): RollState {
  switch (a.kind) {
    case 'dry':
      return { ...s, dry: a.answer };
    case 'starting':
      return { ...s, busy: true };
    case 'failed':
      // A start that failed may be asked again.
      return { ...s, err: a.err, busy: false };
  }
}

/** The undo the server names for a term begun; none when it names none. */
export function rollUndo(a: RollAnswer): string | null {
  return a.undo !== undefined && a.undo !== null ? String(a.undo) : null;
}
