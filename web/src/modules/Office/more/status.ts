// The Office status panel's readings: which term it shows, each step's count line and the asks to answer.
import { arr, num, obj, str, type Json } from '../model';
import { daysAfter } from './dates';
import { idOf } from './myCourses';

export const STEP_STATES = ['done', 'now', 'notyet', 'coming'] as const;

/** The term the panel settles on: the latest offered term whose steps show a batch agreed or sent, else the board's. */
export function panelTerm(offered: { key: string; steps: Json | null }[], boardTerm: string): string {
  const moved = [...offered].reverse().find((t) => arr<Json>(t.steps?.batches).some((b) => obj(b.agreed) !== null || obj(b.sent) !== null));
  return moved?.key ?? boardTerm;
}

/** A step's count line as a catalogue key and values; "none yet" when the step has nothing to count. */
export function stepLine(step: Json): { key: string; vars: Record<string, unknown> } {
  const n = (k: string) => num(step[k]) ?? 0;
  const has = (k: string) => num(step[k]) !== null;
  switch (str(step.key)) {
    case 'lists':
      return has('of') ? { key: 'om.st.c.lists', vars: { a: n('agreed'), n: n('of') } } : { key: 'om.st.none', vars: {} };
    case 'confirm':
      return has('of') ? { key: 'om.st.c.confirm', vars: { a: n('asked'), n: n('of'), c: n('confirmed'), t: n('teachers'), ch: n('changes'), s: n('silent') } } : { key: 'om.st.none', vars: {} };
    case 'asks':
      return has('asks') ? { key: 'om.st.c.asks', vars: { n: n('asks'), c: n('clashes') } } : { key: 'om.st.none', vars: {} };
    case 'board':
      return has('of') ? { key: 'om.st.c.board', vars: { a: n('on'), n: n('of') } } : { key: 'om.st.none', vars: {} };
    case 'publish':
      return step.at ? { key: 'om.st.c.publish', vars: { at: str(step.at) } } : { key: 'om.st.none', vars: {} };
    case 'checks':
      if (!has('blocks') && !has('warnings')) return { key: 'om.st.none', vars: {} };
      return n('blocks') > 0 ? { key: 'om.st.c.blocks', vars: { n: n('blocks') } } : { key: 'om.st.c.noBlocks', vars: { n: n('warnings') } };
    case 'exams':
      if (!has('of')) return { key: 'om.st.none', vars: {} };
      return n('unset') > 0 ? { key: 'om.st.c.examsUnset', vars: { a: n('unset'), n: n('of') } } : { key: 'om.st.c.examsSet', vars: { n: n('of') } };
    case 'visiting':
      if (!step.month) return { key: 'om.st.none', vars: {} };
      return step.sent ? { key: 'om.st.c.visitSent', vars: { month: str(step.month) } } : { key: 'om.st.c.visitChecked', vars: { month: str(step.month), a: n('checked'), n: n('of') } };
    default:
      return STEP_KEYS.includes(str(step.key)) ? { key: 'om.st.none', vars: {} } : { key: 'om.st.unknown', vars: {} };
  }
}

export const STEP_KEYS = ['lists', 'confirm', 'asks', 'running', 'board', 'publish', 'checks', 'rounds', 'approvals', 'exams', 'unavail', 'visiting'];

/** Where a step's "Open" leads, as an Office place, or null. */
export function stepPlace(key: string, head: boolean): string | null {
  const to: Record<string, string> = { asks: 'board', board: 'board', lists: 'lists', running: 'running', rounds: 'rounds', visiting: 'visit', exams: 'board', approvals: 'catalogue' };
  if (key === 'publish') return head ? 'review' : 'board';
  return to[key] ?? null;
}

export interface Ask {
  id: string;
  who: string;
  code: string;
  title: string;
  weeksNow: string;
  wanted: string;
  text: string;
  at: string;
  reply: string;
  state: string;
}

export function readAsks(answer: unknown): Ask[] {
  return arr(obj(answer)?.asks)
    .map(obj)
    .filter((a): a is Json => a !== null)
    .map((a) => ({
      id: idOf(a.id),
      who: str(a.who) || str(a.name),
      code: str(a.code),
      title: str(a.title),
      weeksNow: weekText(a.weeksNow),
      wanted: weekText(a.wanted ?? a.weeks),
      text: str(a.text),
      at: str(a.at),
      reply: str(a.reply),
      state: str(a.state) || 'asked',
    }));
}

function weekText(v: unknown): string {
  if (Array.isArray(v)) return v.map((x) => (Array.isArray(x) ? x.join('–') : String(x))).join(', ');
  return str(v);
}

/** The reply-by date of a round of confirmations: seven days after the server's today. */
export const replyBy = (today: string): string => daysAfter(today, 7);
