// The brief album's rules: takes from the three sources sorted and numbered, notes attached to takes, where chosen
// takes may go, and what each destination is handed.
import { dayKey } from '../../frame/day';
import type { HandedTake } from './queue';
import { raisePending } from '../../frame/pending';
import { daysUntil, groupNotesByTake, numberTakes, parseDayText, whenLine } from '../../frame/takes';
import { dateTimeText } from '../../boot/reporter';

export type TakeKind = 'easel' | 'pin' | 'moment';

export interface Take {
  key: string;
  kind: TakeKind;
  title: string;
  at: number;
  /** For a pin, the brief it was pinned for. */
  brief?: { id: string; title: string } | null;
  n: number;
  thumb?: string;
  /** A kept moment's line. */
  line?: string;
}

/** The album's takes: pins made for another brief (or none) are left out, the rest numbered oldest first. */
export function albumTakes(all: readonly Omit<Take, 'n'>[], brief: string): { takes: Take[]; otherPins: Omit<Take, 'n'>[] } {
  const other = (t: Omit<Take, 'n'>) => t.kind === 'pin' && (!t.brief || t.brief.id !== brief);
  const takes = numberTakes(all.filter((t) => !other(t)));
  return { takes, otherPins: all.filter(other) };
}

/** A kept moment's title: its words' first line cut to 80 characters, else the title of the place it was caught. */
export function momentTitle(words: string, placeTitle: string): string {
  const first = words.split('\n')[0]!.trim();
  return first ? first.slice(0, 80) : placeTitle;
}

export interface Note {
  /** The take key it names, when it names one. */
  key?: string;
  text: string;
  at: number;
}

/**
 * Which take each note belongs to, oldest note first: the take it names by key, else the take whose number it
 * mentions; every other note is general and goes with the newest take.
 */
export function attachNotes(notes: readonly Note[], takes: readonly Take[]): { byTake: Record<string, Note[]>; general: Note[] } {
  const { on, general } = groupNotesByTake(
    notes.map((note) => ({ at: note.at, text: note.text, take: note.key, note })),
    takes,
  );
  const byTake: Record<string, Note[]> = {};
  for (const [key, list] of on) byTake[key] = list.map((x) => x.note);
  return { byTake, general: general.map((x) => x.note) };
}

export type Destination = 'handin' | 'jury' | 'pack' | 'portfolio';

export function destinations(f: { handin: boolean; jury: boolean; proof: boolean; teaches: boolean }): Destination[] {
  const out: Destination[] = [];
  if (f.handin) out.push('handin');
  if (f.jury) out.push('jury');
  if (f.proof) out.push('pack');
  if (!f.teaches) out.push('portfolio');
  return out;
}

/** The hand-in file name of the i-th chosen take (from 1): png when its media type names png, else jpg. */
export function handinFileName(i: number, mediaType: string): string {
  return `take-${i}.${/png/i.test(mediaType) ? 'png' : 'jpg'}`;
}

/**
 * The i-th chosen take's picture, a "data:" address, as its hand-in file; null when the address holds no picture.
 * The bytes are read from the address itself: the page may not fetch "data:" addresses.
 */
export function takeFile(i: number, address: string): File | null {
  const m = /^data:([^;,]*)((?:;[^;,]*)*),(.*)$/s.exec(address);
  if (!m || !m[3]) return null;
  const type = m[1]!.trim().toLowerCase() || 'application/octet-stream';
  let bytes: Uint8Array<ArrayBuffer>;
  try {
    if (m[2]!.toLowerCase().split(';').includes('base64')) {
      const bin = atob(m[3]);
      bytes = Uint8Array.from(bin, (c) => c.charCodeAt(0));
    } else {
      bytes = new TextEncoder().encode(decodeURIComponent(m[3]));
    }
  } catch {
    return null;
  }
  return bytes.length ? new File([bytes], handinFileName(i, type), { type }) : null;
}

/** The note handed to the hand-in form: the person's note, a blank line, the heading and a line per take. */
export function handinNote(note: string, heading: string, lines: readonly { name: string; kind: string; when: string }[]): string {
  const list = lines.map((l) => `- ${l.name} (${l.kind}, ${l.when})`).join('\n');
  return `${note.trim()}\n\n${heading}\n${list}`;
}

/** What the portfolio is handed for chosen takes (their pictures already JPEG "data:" addresses). */
export function portfolioHandover(takes: readonly (Take & { picture: string; pinId?: string })[]): HandedTake[] {
  return takes.map((t) => ({ kind: t.kind === 'moment' ? 'picture' : t.kind, title: t.title.slice(0, 160), date: dayKey(t.at), picture: t.picture, key: t.kind === 'pin' && t.pinId ? t.pinId : t.key }));
}

/** The take "Compare with" names: the one before the current take; none for Take 1. */
export function compareTarget(takes: readonly Take[], current: Take | undefined): Take | null {
  if (!current || current.n < 2) return null;
  return takes.find((t) => t.n === current.n - 1) ?? null;
}

/** Where "Compare with" opens the versions screen: on the Easel's picture when either take is an Easel save. */
export function comparePath(a: Take, b: Take): string | undefined {
  return a.kind === 'easel' || b.kind === 'easel' ? 'sketchbook/easel.jpg' : undefined;
}

export type KeepFrom = 'easel' | 'paper' | 'room';
export const KEEP_FROM: readonly KeepFrom[] = ['easel', 'paper', 'room'];

/**
 * What the keep dialog's "Open" does: the course room with its Easel, the Easel with its paper scan asked for, or
 * the course room as it is.
 */
export function keepOpening(from: KeepFrom, slug: string, deps: { easel: (slug: string) => void; room: (slug: string) => void; pending?: (name: string) => void }): void {
  if (from === 'paper') (deps.pending ?? raisePending)(`kelm-easel-scan:${slug}`);
  if (from === 'room') deps.room(slug);
  else deps.easel(slug);
}

export interface AsideIdea {
  id: string;
  letter: string;
  /** Unix seconds */
  made: number;
  aside: boolean;
}

/** The ideas set aside in the course, newest first, at most six. */
export const asideIdeas = (ideas: readonly AsideIdea[]): AsideIdea[] => ideas.filter((i) => i.aside).sort((a, b) => b.made - a.made).slice(0, 6);

/** The hand-in note as the studio bar hands it over: trimmed and cut to 2000 characters. */
export const keptNote = (words: string): string => [...words.trim()].slice(0, 2000).join('');

/** The brief's due day as the wire writes it ("YYYY-MM-DD HH:MM"); a time in milliseconds is written that way. */
export function dueDayText(brief: Record<string, unknown>): string {
  const data = brief.data && typeof brief.data === 'object' ? (brief.data as Record<string, unknown>) : {};
  const due = data.due !== undefined ? data.due : brief.due;
  if (typeof due === 'number') return Number.isFinite(due) ? dateTimeText(due) : '';
  return typeof due === 'string' ? due : '';
}

/** A day text as a short date line (with its time when it has one); a text that is no date is shown as written. */
export const dayLine = (text: string, now: Date, locale?: string): string => whenLine(text, now, locale) ?? text;

/** A moment's short date line with its time. */
export const momentLine = (ms: number, now: Date, locale?: string): string => whenLine(dateTimeText(ms), now, locale) ?? '';

/** Whether the brief's crit is still ahead: from today on, and on its day until its time when it gives one. */
export function critAhead(when: string, now: Date): boolean {
  const days = daysUntil(when, now);
  if (days === null || days < 0) return false;
  const minutes = parseDayText(when)!.minutes;
  return !(days === 0 && minutes !== null && now.getHours() * 60 + now.getMinutes() > minutes);
}

/** The body that pins a take to the class wall; null when the take has no picture (`bf.noPicture`). */
/** The tool a take is sent as: the Easel for Easel saves, else the album. */
export const takeTool = (take: Pick<Take, 'kind'>) => (take.kind === 'easel' ? 'easel' : 'album');

export function wallPin(take: Take, picture: string, brief: { id: string; title: string }): Record<string, unknown> | null {
  const m = /^data:image\/[a-z+.-]+;base64,(.+)$/i.exec(picture);
  if (!m) return null;
  return { title: take.title.slice(0, 160), picture: m[1], sheet: '', tool: takeTool(take), source: take.key, wall: true, brief };
}

export { briefFacts, type BriefFacts, type RubricRow } from '../../frame/brief';

