// Caught moments as every page reads them (each field bounded, anything else dropped), the link back to the lesson,
// the moments due back, and the one question text built from the parts of a moment the person chose to send.
import { englishLanguageName } from './ask';

export type MomentOrigin = 'lesson' | 'easel' | 'tool' | 'note';
export type MomentKind = 'stuck' | 'got' | 'try' | 'disagree';

export interface ReadPin {
  x: number;
  y: number;
  text: string;
}

export interface ReadPlace {
  tool: string;
  title: string;
  url: string | null;
  t: number | null;
}

export interface ReadMoment {
  v: 1 | 2;
  id: string;
  at: number;
  course: string;
  courseTitle: string;
  origin: MomentOrigin;
  place: ReadPlace;
  captions: [number, string][];
  captionsLang: string;
  words: string;
  kind: MomentKind | null;
  pins: ReadPin[];
  guess: string | null;
  kept: { at: number; back: string | null; pack: boolean; line?: string } | null;
  shared: { to: string; at: number } | null;
  ai?: true;
}

const ID = /^m[a-z0-9-]{1,39}$/;
const ORIGINS = new Set(['lesson', 'easel', 'tool', 'note']);
const KINDS = new Set(['stuck', 'got', 'try', 'disagree']);
const DATE = /^\d{4}-\d{2}-\d{2}$/;
const MAX_AT = 8_640_000_000_000_000;

const rec = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
const cut = (v: unknown, n: number): string => (typeof v === 'string' ? v.slice(0, n) : '');
const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export function readMoment(v: unknown): ReadMoment | null {
  const m = rec(v);
  if (typeof m.id !== 'string' || !ID.test(m.id)) return null;
  if (!isNum(m.at) || m.at < 0 || m.at > MAX_AT) return null;
  if (typeof m.origin !== 'string' || !ORIGINS.has(m.origin)) return null;
  const p = rec(m.place);
  const kept = m.kept && typeof m.kept === 'object' ? rec(m.kept) : null;
  const shared = m.shared && typeof m.shared === 'object' ? rec(m.shared) : null;
  const sharedTo = shared ? cut(shared.to, 120) : '';
  const line = kept ? cut(kept.line, 300) : '';
  const out: ReadMoment = {
    v: m.origin === 'note' ? 2 : 1,
    id: m.id,
    at: m.at,
    course: cut(m.course, 80),
    courseTitle: cut(m.courseTitle, 300),
    origin: m.origin as MomentOrigin,
    place: {
      tool: cut(p.tool, 32),
      title: cut(p.title, 300),
      url: typeof p.url === 'string' ? p.url.slice(0, 1000) : null,
      t: isNum(p.t) ? clamp(p.t, 0, 10_000_000) : null,
    },
    captions: (Array.isArray(m.captions) ? m.captions : [])
      .filter((c): c is [number, string] => Array.isArray(c) && isNum(c[0]) && typeof c[1] === 'string')
      .slice(0, 6)
      .map(([t, s]) => [t, s]),
    captionsLang: cut(m.captionsLang, 8),
    words: cut(m.words, 2000),
    kind: typeof m.kind === 'string' && KINDS.has(m.kind) ? (m.kind as MomentKind) : null,
    pins: (Array.isArray(m.pins) ? m.pins : [])
      .map(rec)
      .filter((q) => isNum(q.x) && isNum(q.y))
      .slice(0, 20)
      .map((q) => ({ x: clamp(q.x as number, 0, 1), y: clamp(q.y as number, 0, 1), text: cut(q.text, 300) })),
    guess: typeof m.guess === 'string' ? m.guess.slice(0, 2000) : null,
    kept: kept
      ? {
          at: isNum(kept.at) ? kept.at : 0,
          back: typeof kept.back === 'string' && DATE.test(kept.back) ? kept.back : null,
          pack: kept.pack === true,
          ...(line.trim() ? { line } : {}),
        }
      : null,
    shared: shared && sharedTo.trim() ? { to: sharedTo, at: isNum(shared.at) ? shared.at : 0 } : null,
  };
  if (m.ai === true) out.ai = true;
  return out;
}

export function momentsOfKind(moments: readonly ReadMoment[], kind: MomentKind | 'all'): ReadMoment[] {
  return moments.filter((m) => kind === 'all' || m.kind === kind).sort((a, b) => b.at - a.at);
}

export function clockText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  const two = (n: number) => String(n).padStart(2, '0');
  if (s >= 3600) return `${Math.floor(s / 3600)}:${two(Math.floor((s % 3600) / 60))}:${two(s % 60)}`;
  return `${Math.floor(s / 60)}:${two(s % 60)}`;
}

export function momentLink(place: ReadPlace): string | null {
  if (!place.url) return null;
  if (place.t === null) return place.url;
  return `${place.url.split('#')[0]}#kelm-t=${Math.floor(place.t)}`;
}

export interface DueBack {
  back: string;
}

/** Those whose back date lies from `from` up to, not including, `from` plus `days`, by date. */
export function momentsDueBack<T extends DueBack>(moments: readonly T[], from: string, days: number): T[] {
  const start = new Date(`${from}T00:00:00Z`);
  const end = new Date(start.getTime() + days * 86_400_000).toISOString().slice(0, 10);
  return moments.filter((m) => DATE.test(m.back) && m.back >= from && m.back < end).sort((a, b) => (a.back < b.back ? -1 : a.back > b.back ? 1 : 0));
}

export type MomentPart = 'picture' | 'place' | 'captions' | 'pins' | 'words';
export type AskMode = 'hint' | 'explain' | 'own';

export function sendableParts(m: ReadMoment, hasPicture: boolean): MomentPart[] {
  const parts: MomentPart[] = [];
  if (hasPicture) parts.push('picture');
  if (m.place.title || m.place.url) parts.push('place');
  if (m.captions.length) parts.push('captions');
  if (m.pins.length) parts.push('pins');
  if (m.words.trim()) parts.push('words');
  return parts;
}

export function momentQuestion(m: ReadMoment, parts: readonly MomentPart[], mode: AskMode, own: string, lang: string): string {
  const on = new Set(parts);
  const lines: string[] = [];
  if (on.has('place')) {
    const at = m.place.t !== null ? ` at ${clockText(m.place.t)}` : '';
    lines.push(`This is about a moment I caught in this course: ${m.place.title}${at}.`);
  } else lines.push('This is about a moment I caught in this course.');
  if (on.has('picture')) lines.push('The picture is what I had on screen.');
  if (on.has('captions') && m.captions.length) {
    lines.push("The lecture's transcript around that time:");
    for (const [t, text] of m.captions) lines.push(`[${clockText(t)}] ${text}`);
  }
  if (on.has('pins') && m.pins.length) {
    lines.push('My numbered pins on the picture:');
    m.pins.forEach((p, i) => {
      const where = `${i + 1}. at ${Math.round(p.x * 100)}% across, ${Math.round(p.y * 100)}% down`;
      lines.push(p.text ? `${where}: ${p.text}` : where);
    });
  }
  if (on.has('words') && m.words.trim()) lines.push(`My words: ${m.words}`);
  if (mode === 'hint') lines.push('Give me one hint only, as a short question that helps me see it for myself. Do not give me the answer.');
  else if (mode === 'explain') lines.push('Explain what is happening here.');
  else lines.push(`My question: ${own}`);
  if (mode !== 'hint')
    lines.push("Use the course's lecture passages and say which ones you use. If no passage covers it, say that no source in this course covers it, and stop.");
  lines.push('Do not make design decisions for me: if this is about what I should choose, draw or make, ask me a question back instead.');
  if (lang !== 'en') lines.push(`Answer in ${englishLanguageName(lang)}.`);
  return lines.join('\n');
}

/** What goes to the assistant when a moment is asked about. */
export function momentAskBody(
  assistant: { id: string; vision: boolean },
  m: ReadMoment,
  parts: readonly MomentPart[],
  mode: AskMode,
  own: string,
  picture: string | null,
  lang: string,
): Record<string, unknown> {
  const body: Record<string, unknown> = { assistant: assistant.id, messages: [{ role: 'user', content: momentQuestion(m, parts, mode, own, lang) }] };
  if (picture && parts.includes('picture') && assistant.vision) body.image = picture.slice(picture.indexOf(',') + 1);
  const link = momentLink(m.place);
  if (parts.includes('place') && m.origin === 'lesson' && link) body.lesson = { title: m.place.title, url: link };
  return body;
}

// The record of a moment as the room writes it, and its id.
export interface Pin {
  x: number;
  y: number;
  text: string;
}

export interface Place {
  tool: string;
  title: string;
  url: string;
  t: number | null;
}

export interface Moment {
  v: 1;
  id: string;
  at: number;
  course: string;
  courseTitle: string;
  origin: 'lesson' | 'tool' | 'easel';
  place: Place;
  captions: [number, string][];
  captionsLang: string;
  pins: Pin[];
  words: string;
  kind: MomentKind | null;
  guess: string;
  kept: { at: number; back: string | null; pack: boolean } | null;
}

/** "m", the milliseconds since the epoch, "-" and four random base-36 characters. */
export function momentId(now: number, random: () => number = Math.random): string {
  let tail = '';
  for (let i = 0; i < 4; i++) tail += Math.floor(random() * 36).toString(36);
  return `m${now}-${tail}`;
}

export const MOMENT_ID = /^m\d+-[0-9a-z]{4}$/;
