// What the companion sends to the course AI about a week: the moment lines with their data blocks, the prompts fitted
// to one request, and the questions read back from the answer.
import type { ReadMoment } from '../../frame/moments';
import { aboutThePerson, SAFEGUARDS } from '../../frame/safeguards';
import { dateFormat } from './dates';
import { MOMENT_ID, type Question } from './weekPage';

export const PROMPT_MAX = 8000;
export const SHEET_MAX = 9;
export const PEOPLE_MARK = '[PEOPLE]';

/** Data made plain: no angle brackets, quote marks or accents that could close or fake a block. */
export function makePlain(text: string): string {
  return text
    .replace(/[<>]/g, ' ')
    .replace(/["'\u2018\u2019\u201a\u201b\u201c\u201d\u201e\u201f`\u00b4\u02bc]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
}

export const dataBlock = (parts: readonly string[]): string => `<data>${makePlain(parts.join('; '))}</data>`;

function clock(t: number): string {
  const s = Math.floor(t);
  const two = (n: number) => String(n).padStart(2, '0');
  return s >= 3600 ? `${Math.floor(s / 3600)}:${two(Math.floor(s / 60) % 60)}:${two(s % 60)}` : `${Math.floor(s / 60)}:${two(s % 60)}`;
}

/** The moment's facts in a data block; `fix` rewrites each fact first (names held back from the AI). */
export function momentData(m: ReadMoment, fix: (s: string) => string = (s) => s): string {
  const parts: string[] = [];
  const place = m.place.title || m.place.tool;
  parts.push(`place: ${place}${m.place.t !== null ? ` at ${clock(m.place.t)}` : ''}`);
  parts.push(`course: ${m.courseTitle || m.course}`);
  const words = m.words.trim().slice(0, 600);
  if (words) parts.push(`my words: ${words}`);
  const pins = m.pins.filter((p) => p.text.trim()).slice(0, 6);
  if (pins.length) parts.push(`my pins: ${pins.map((p) => p.text).join(' / ')}`);
  return dataBlock(parts.map(fix));
}

const WHAT: Record<string, string> = { easel: 'my own sketch', lesson: 'a lesson' };

/** "[n] date, what. <data>…</data>" per moment, with the picture remark for those on the sheet. */
export function momentLines(moments: readonly ReadMoment[], onSheet: readonly string[] = [], fix?: (s: string) => string): string[] {
  return moments.map((m, i) => {
    const date = dateFormat('en-IN', { weekday: 'short', day: 'numeric', month: 'short' }).format(m.at);
    const pic = onSheet.indexOf(m.id);
    return `[${i + 1}] ${date}, ${WHAT[m.origin] ?? 'a page in another tool'}. ${momentData(m, fix)}${pic >= 0 ? ` (Picture ${i + 1} on the sheet.)` : ''}`;
  });
}

/** The Easel moments with pictures that go on the sheet: the first nine, in list order. */
export const sheetIds = (moments: readonly ReadMoment[], hasPicture: (id: string) => boolean): string[] =>
  moments.filter((m) => m.origin === 'easel' && hasPicture(m.id)).slice(0, SHEET_MAX).map((m) => m.id);

/** Drops the oldest moments until the prompt built from the rest fits; cuts it when none fits. */
export function fitPrompt(moments: readonly ReadMoment[], build: (ms: ReadMoment[]) => string, max = PROMPT_MAX): { prompt: string; moments: ReadMoment[]; leftOut: boolean } {
  const sorted = [...moments].sort((a, b) => a.at - b.at);
  for (let drop = 0; drop <= sorted.length; drop += 1) {
    const rest = sorted.slice(drop);
    const prompt = build(rest);
    if (prompt.length <= max) return { prompt, moments: rest, leftOut: drop > 0 };
  }
  return { prompt: build([]).slice(0, max), moments: [], leftOut: sorted.length > 0 };
}

const NEVER = [
  'Never judge the work or me, never praise or criticise, never say how I seem or feel, never count, score or compare me with anyone.',
  'Never write my reflections or answers for me, and never make design decisions for me.',
];

export function questionsPrompt(moments: readonly ReadMoment[], onSheet: readonly string[], language: string | null): string {
  return [
    'These are moments I kept from my own work this week, numbered:',
    ...momentLines(moments, onSheet),
    SAFEGUARDS.prompts.dataRule,
    ...(onSheet.length ? ['The picture is a sheet of the moments I made myself, each numbered as above.'] : []),
    'Ask me up to three short questions that help me think about my WORK in these moments: what I tried, what changed between them, what I might test next.',
    'Write each question on its own line, starting with "Q:", and end it with the numbers of the moments it comes from in square brackets, like [1, 3].',
    ...NEVER,
    'Only the questions: nothing before or after them.',
    ...(language ? [`Ask in ${language}.`] : []),
  ].join('\n');
}

export function talkPrompt(moments: readonly ReadMoment[], message: string, asWork: boolean, language: string | null): string {
  return [
    'I am thinking about my own design work this week. My kept moments, numbered:',
    ...momentLines(moments),
    `I wrote: ${dataBlock([message.slice(0, 4000)])}`,
    SAFEGUARDS.prompts.dataRule,
    asWork
      ? 'I have said that what I wrote is about my design work (for example a brief, or the feelings of a user or persona I design for), not about me: treat it as work talk.'
      : `If what I wrote is about my feelings or how I am, or is not about my work at all, reply with exactly ${PEOPLE_MARK} and nothing else.`,
    'Otherwise reply with one or two short questions about my WORK that help me think it through, and say which numbered moment each is about.',
    ...NEVER,
    ...(language ? [`Reply in ${language} (but ${PEOPLE_MARK} stays as it is).`] : []),
  ].join('\n');
}

const MARKER = /^(?:[Qq][\s\d]*[:.)-]|\d+[.)]|[-*•])\s*/;
const ENDS_WITH_BRACKET = /^(.*?)\s*\[([\d,\s]+)\]\s*([?.])?\s*$/;

/** The AI's answer read as at most three questions about the moments sent (ids in the order sent). */
export function parseWeekQuestions(answer: string, sent: readonly string[], askedAt: number): Question[] {
  const out: Question[] = [];
  for (const raw of answer.replace(/\r/g, '').split('\n')) {
    const line = raw.trim().replace(MARKER, '').replaceAll('**', '');
    const m = ENDS_WITH_BRACKET.exec(line);
    if (!m) continue;
    let text = m[1]!.trim();
    if (m[3] && !/[?.]$/.test(text)) text += m[3];
    const refs: string[] = [];
    for (const n of m[2]!.split(/[,\s]+/).filter(Boolean).map(Number)) {
      const id = Number.isInteger(n) && n >= 1 && n <= sent.length ? sent[n - 1]! : null;
      if (id && MOMENT_ID.test(id) && !refs.includes(id)) refs.push(id);
    }
    if (text.length < 8 || refs.length === 0 || aboutThePerson(text)) continue;
    out.push({ id: `q${askedAt.toString(36)}${out.length}`, text: text.slice(0, 600), refs });
    if (out.length === 3) break;
  }
  return out;
}
