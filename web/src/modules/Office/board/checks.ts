// The check list's row texts: what blocks sending, what goes to the Head as a warning, and what is done.
import { translate, translateCount } from '../../../i18n/lang';
import { examWords } from '../more';
import type { Checks } from './useOffice';

export interface CheckItem {
  k: string;
  [field: string]: unknown;
}

/** Every kind the server's check list holds. */
export const CHECK_KINDS = ['lists', 'teacher', 'clash', 'accepted', 'room', 'jury', 'exam', 'notApproved', 'tenure', 'code', 'approval', 'asks', 'replied', 'booking'] as const;
/** The kinds with their own words once done. */
export const DONE_KINDS = ['lists', 'teacher', 'clash', 'room', 'jury', 'tenure', 'code', 'asks', 'replied'] as const;

const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const rec = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

/** At most `max` entries joined by `sep`, then "and {n} more". */
function capped(xs: string[], max = 8, sep = ', '): string {
  const t = xs.slice(0, max).join(sep);
  return xs.length > max ? `${t} ${translate('tt.ck.more', { n: xs.length - max })}` : t;
}

/** A clash end as its code: the server sends a code or an offering record. */
const codeOf = (v: unknown): string => text(v) || text(rec(v).code);

/** An accepted clash: "a / b: the choice's words" (b left out when it is the same code). */
function acceptedText(x: unknown): string {
  const r = rec(x);
  const a = codeOf(r.a);
  const b = codeOf(r.b);
  const choice = text(r.accepted) || text(rec(r.accepted).choice) || text(r.choice);
  const words = choice ? translate(`tt.in.ch.${choice}`) : '';
  const pair = b && b !== a ? `${a} / ${b}` : a;
  return words && !words.startsWith('tt.') ? `${pair}: ${words}` : `${pair}: ${choice}`;
}

/** A week number in the unit's words. */
export type WeekWord = (n: number) => string;
const plainWeek: WeekWord = (n) => translate('om.ex.week', { w: n });

/** One check-list item's row text; `done` gives its done text. An unknown kind shows its kind. */
export function checkText(item: CheckItem, done = false, wk: WeekWord = plainWeek): string {
  const n = Number(item.n ?? 0);
  if (done) return (DONE_KINDS as readonly string[]).includes(item.k) ? translate(`tt.ck.done.${item.k}`) : translate('tt.ck.doneAny');
  const strings = (k: string) => list(item[k]).map(text).filter(Boolean);
  switch (item.k) {
    case 'lists':
      return translate('tt.ck.lists', { a: Number(item.agreed ?? 0), n: Number(item.of ?? 0), list: capped(strings('waiting')) });
    case 'teacher':
    case 'room':
      return translate(`tt.ck.${item.k}`, { list: capped(strings('codes')) });
    case 'code':
      return translate('tt.ck.code', { list: capped(strings('titles')) });
    case 'clash':
    case 'asks':
    case 'replied':
      return translateCount(`tt.ck.${item.k}`, n, { n });
    case 'accepted': {
      const xs = list(item.list).map(acceptedText);
      const count = Number(item.n ?? xs.length);
      return translateCount('tt.ck.accepted', count, { n: count, list: xs.join('; ') });
    }
    case 'jury':
      return translate('tt.ck.jury', { n, of: Number(item.of ?? 0) });
    case 'exam': {
      const xs = list(item.list).slice(0, 6).map((e) => {
        const w = examWords(rec(e), wk);
        return translate(w.key, w.vars).slice(0, -1);
      });
      return translate('tt.ck.exam', { list: xs.join('; ') });
    }
    case 'notApproved': {
      const xs = list(item.list).map((x) => `${text(rec(x).title)} (${committeeWord(rec(x).committee)})`);
      return translate('tt.nc.ck.notApproved', { list: capped(xs) });
    }
    case 'tenure': {
      const people = list(item.people).map(rec);
      if (!people.length) return translateCount('tt.ck.tenureN', n, { n });
      const xs = people.map((p) => translate('tt.ck.tenureOne', { name: text(p.name), until: text(p.until), week: typeof p.week === 'number' ? wk(p.week) : text(p.week) }));
      return translate('tt.ck.tenure', { list: capped(xs) });
    }
    case 'approval': {
      const xs = list(item.list).map(rec).map((x) => {
        const returned = x.state === 'returned' ? `, ${translate('tt.nc.ck.returned')}${text(x.note) ? ` “${text(x.note)}”` : ''}` : '';
        return `${text(x.title)} (${committeeWord(x.committee)}${returned})`;
      });
      return translate('tt.ck.approval', { list: capped(xs) });
    }
    case 'booking': {
      const xs = list(item.list).slice(0, 4).map(rec).map((x) => `${text(x.place)} ${text(x.at)} (${text(x.code)})`);
      const count = Number(item.n ?? list(item.list).length);
      return translateCount('tt.ck.booking', count, { n: count, list: xs.join('; ') });
    }
    default:
      return item.k;
  }
}

/** A committee's name; `confirm` (a course for two committees) reads as the committee still to confirm. */
const committeeWord = (c: unknown): string => (c === 'confirm' ? translate('tt.nc.ck.confirm') : text(c));

/** Why "Send to the Head" is not offered now, or '' when it is. */
export function sendBlockedWhy(o: { sent: string | null; head: string; gateWords: string; checks: Checks | null; changes: number }): string {
  if (o.sent) return translate('tt.o.alreadyWith', { head: o.head });
  if (o.gateWords) return o.gateWords;
  if (o.checks?.gated && o.checks.blockers.length)
    return translate('tt.o.notYet', { list: o.checks.blockers.map((b) => checkText(b).replace(/\.$/, '')).join('; ') });
  if (o.changes === 0 && o.checks && !o.checks.gated) return translate('tt.o.noChangesYet');
  return '';
}

