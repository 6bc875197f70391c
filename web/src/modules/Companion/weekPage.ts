// The companion's page of one week as the front end keeps it: reading a stored page, what counts as content, the
// person's own lines, and fitting the page under the store's size limit.
import { isWeekName } from './weeks';

export const ANSWER_MAX = 4000;
export const PACK_MAX = 300;
export const TALK_KEEP = 40;
export const LINES_KEEP = 200;
export const PAGE_BYTES = 262_144;

export interface Question {
  id: string;
  text: string;
  refs: string[];
}
export interface TalkTurn {
  me: boolean;
  text: string;
  people?: true;
  acute?: true;
}
export interface Line {
  id: string;
  text: string;
  at: number;
  lifted: number | null;
}
export interface BackEntry {
  now: string;
  shown: boolean;
}
export type AnswerKey = 'tried' | 'surprised' | 'next';
export interface WeekPage {
  v: 1;
  week: string;
  answers: Record<AnswerKey, string>;
  questions: Question[];
  aiSeenAt: number | null;
  back: Record<string, BackEntry>;
  pack: { text: string; moment: string | null; copiedAt: number | null };
  talk: TalkTurn[];
  lines: Line[];
}

export const MOMENT_ID = /^m[a-z0-9-]{1,39}$/;
export const LINE_ID = /^l[a-z0-9]{1,20}$/;

const rec = (v: unknown): Record<string, unknown> | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null);
const str = (v: unknown, n: number): string => (typeof v === 'string' ? v.slice(0, n) : '');
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const blank = (s: string) => s.trim() === '';

export function newWeekPage(week: string): WeekPage {
  return {
    v: 1,
    week,
    answers: { tried: '', surprised: '', next: '' },
    questions: [],
    aiSeenAt: null,
    back: {},
    pack: { text: '', moment: null, copiedAt: null },
    talk: [],
    lines: [],
  };
}

export function newLineId(now = Date.now(), random = Math.random): string {
  return `l${now.toString(36)}${Math.floor(random() * 36 ** 3).toString(36)}`.slice(0, 21);
}

export function readTalkTurn(v: unknown): TalkTurn | null {
  const t = rec(v);
  if (!t || typeof t.text !== 'string') return null;
  const turn: TalkTurn = { me: t.me === true, text: t.text.slice(0, ANSWER_MAX) };
  if (t.people === true) {
    turn.people = true;
    if (t.acute === true) turn.acute = true;
  }
  return turn;
}

export function readWeekPage(v: unknown): WeekPage | null {
  const p = rec(v);
  if (!p || typeof p.week !== 'string' || !isWeekName(p.week)) return null;
  const answers = rec(p.answers) ?? {};
  const pack = rec(p.pack) ?? {};
  const back: Record<string, BackEntry> = {};
  for (const [id, e] of Object.entries(rec(p.back) ?? {})) {
    const entry = rec(e);
    if (!MOMENT_ID.test(id) || !entry) continue;
    const now = str(entry.now, ANSWER_MAX);
    back[id] = { now, shown: entry.shown === true && !blank(now) };
  }
  const questions = (Array.isArray(p.questions) ? p.questions : []).slice(0, 5).flatMap((q): Question[] => {
    const r = rec(q);
    if (!r || typeof r.id !== 'string' || typeof r.text !== 'string') return [];
    const refs = (Array.isArray(r.refs) ? r.refs : []).filter((x): x is string => typeof x === 'string' && MOMENT_ID.test(x));
    return refs.length ? [{ id: r.id.slice(0, 20), text: r.text.slice(0, 600), refs }] : [];
  });
  const talk = (Array.isArray(p.talk) ? p.talk : []).slice(-TALK_KEEP).flatMap((t) => readTalkTurn(t) ?? []);
  const lines = (Array.isArray(p.lines) ? p.lines : []).slice(-LINES_KEEP).flatMap((l): Line[] => {
    const r = rec(l);
    if (!r || typeof r.id !== 'string' || !LINE_ID.test(r.id) || typeof r.text !== 'string' || blank(r.text) || !finite(r.at)) return [];
    return [{ id: r.id, text: r.text.slice(0, ANSWER_MAX), at: r.at, lifted: finite(r.lifted) ? r.lifted : null }];
  });
  return {
    v: 1,
    week: p.week,
    answers: { tried: str(answers.tried, ANSWER_MAX), surprised: str(answers.surprised, ANSWER_MAX), next: str(answers.next, ANSWER_MAX) },
    questions,
    aiSeenAt: finite(p.aiSeenAt) ? p.aiSeenAt : null,
    back,
    pack: {
      text: str(pack.text, PACK_MAX),
      moment: typeof pack.moment === 'string' && MOMENT_ID.test(pack.moment) ? pack.moment : null,
      copiedAt: typeof pack.copiedAt === 'number' ? pack.copiedAt : null,
    },
    talk,
    lines,
  };
}

export function pageHasContent(p: WeekPage): boolean {
  return (
    Object.values(p.answers).some((a) => !blank(a)) ||
    p.questions.length > 0 ||
    p.aiSeenAt !== null ||
    Object.values(p.back).some((b) => !blank(b.now)) ||
    !blank(p.pack.text) ||
    p.talk.length > 0 ||
    p.lines.length > 0
  );
}

export type LineKind = 'line' | AnswerKey | 'now' | 'pack' | 'talk';
export interface PageLine {
  week: string;
  kind: LineKind;
  text: string;
}

/** The person's own words on the page; the AI's turns and questions are never among them. */
export function pageLines(p: WeekPage): PageLine[] {
  const out: PageLine[] = [];
  const add = (kind: LineKind, text: string) => {
    if (!blank(text)) out.push({ week: p.week, kind, text: text.trim() });
  };
  for (const l of p.lines) add('line', l.text);
  for (const k of ['tried', 'surprised', 'next'] as const) add(k, p.answers[k]);
  for (const b of Object.values(p.back)) add('now', b.now);
  add('pack', p.pack.text);
  for (const t of p.talk) if (t.me) add('talk', t.text);
  return out;
}

const utf8Length = (s: string) => new TextEncoder().encode(s).length;

/** The newest 40 turns, then the oldest dropped until the page's JSON fits; answers the page and turns dropped. */
export function fitWeekPage(p: WeekPage): { page: WeekPage; dropped: number } {
  let talk = p.talk.slice(-TALK_KEEP);
  let dropped = p.talk.length - talk.length;
  while (talk.length > 0 && utf8Length(JSON.stringify({ ...p, talk })) > PAGE_BYTES) {
    talk = talk.slice(1);
    dropped += 1;
  }
  return { page: dropped ? { ...p, talk } : p, dropped };
}
