// The brief album's rules: takes from the three sources sorted and numbered, notes attached to takes, where chosen
// takes may go, and what each destination is handed.
import { dayKey } from '../../frame/day';
import type { HandedTake } from './queue';
import { raisePending } from '../../frame/pending';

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
  const takes = all
    .filter((t) => !other(t))
    .sort((a, b) => a.at - b.at || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0))
    .map((t, i) => ({ ...t, n: i + 1 }));
  return { takes, otherPins: all.filter(other) };
}

/** A kept moment's title: its words' first line cut to 80 characters, else the title of the place it was caught. */
export function momentTitle(words: string, placeTitle: string): string {
  const first = words.split('\n')[0]!.trim();
  return first ? first.slice(0, 80) : placeTitle;
}

// "take" in English, Hindi, Tamil and Telugu as a word of its own (so not the end of "retake"), an optional "#" and 1
// to 3 digits that no further digit follows ("take 1234" names no take).
const TAKE_NUMBER = /(?<![\p{L}\p{M}\p{N}_])(?:take|टेक|டேக்|டேக்|టేక్)\s*#?\s*(\d{1,3})(?!\p{N})/iu;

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
  const byTake: Record<string, Note[]> = {};
  const general: Note[] = [];
  const keys = new Set(takes.map((t) => t.key));
  for (const note of [...notes].sort((a, b) => a.at - b.at)) {
    let key = note.key && keys.has(note.key) ? note.key : undefined;
    if (!key) {
      const m = TAKE_NUMBER.exec(note.text);
      const n = m ? Number(m[1]) : 0;
      key = takes.find((t) => t.n === n)?.key;
    }
    if (key) (byTake[key] ??= []).push(note);
    else general.push(note);
  }
  return { byTake, general };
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

/** Whether the hand-in is due between now and 7 days ahead (on the due day only until its time). */
export function dueWithinAWeek(due: number | null, now: number): boolean {
  return due !== null && due >= now && due - now <= 7 * 86_400_000;
}

/** The hand-in file name of the i-th chosen take (from 1): png when its media type names png, else jpg. */
export function handinFileName(i: number, mediaType: string): string {
  return `take-${i}.${/png/i.test(mediaType) ? 'png' : 'jpg'}`;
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

/** A future crit's time from the brief, else null: the pin button then names the crit. */
export function critAhead(when: unknown, now: number): number | null {
  const at = typeof when === 'number' ? when : typeof when === 'string' ? Date.parse(when) : NaN;
  return Number.isFinite(at) && at > now ? at : null;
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

