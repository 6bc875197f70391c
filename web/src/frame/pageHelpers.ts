// Small helpers several screens share: ids, course colours, term and key-date labels, a new teaching note, the
// moments due back as plan items, and the watch over courses whose preparation run is going.
import { api } from './apiCore';
import { onPersonReset } from './kit3/localKeys';
import { momentsDueBack } from './moments';
import { translate } from '../i18n/lang';

const CANONICAL_UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

export function newUuid(source: { randomUUID?: () => string; getRandomValues?: (a: Uint16Array<ArrayBuffer>) => unknown } | undefined = globalThis.crypto): string {
  const made = typeof source?.randomUUID === 'function' ? source.randomUUID() : '';
  if (CANONICAL_UUID.test(made)) return made;
  const words = new Uint16Array(8);
  if (typeof source?.getRandomValues === 'function') source.getRandomValues(words);
  else for (let i = 0; i < 8; i++) words[i] = Math.floor(Math.random() * 0x10000);
  const h = [...words].map((w) => w.toString(16).padStart(4, '0'));
  return `${h[0]}${h[1]}-${h[2]}-4${h[3]!.slice(1)}-a${h[4]!.slice(1)}-${h[5]}${h[6]}${h[7]}`;
}

export function courseHash(slug: string): number {
  let hash = 0;
  for (let i = 0; i < slug.length; i++) hash = (Math.imul(hash, 31) + slug.charCodeAt(i)) >>> 0;
  return hash;
}

/** The CSS variable of the course's colour. */
export const courseColour = (slug: string): string => `--course-${courseHash(slug) % 8}`;

const TERM = /^(Autumn|Spring|Summer|Winter|Monsoon) (\d{4})$/;

export function termLabel(name: string): string {
  const m = TERM.exec(name);
  return m ? translate(`fx14.term.${m[1]!.toLowerCase()}`, { year: m[2] }) : name;
}

export function keyDateKindLabel(kind: string): string {
  return kind === 'pinup' || kind === 'charrette' ? translate(`live8.k.${kind}`) : translate(`desk.k.${kind}`);
}

export interface NoteAbout {
  label: string;
  kind: string;
  ref: string | null;
}

export interface NewTeachingNote {
  id: string;
  at: number;
  words: string;
  course: string | null;
  courseTitle: string | null;
  about: NoteAbout | null;
  lesson: string | null;
}

export function newTeachingNote(words: string, from: { course?: string | null; courseTitle?: string | null; about?: Partial<NoteAbout> | null; lesson?: string | null } = {}, now = Date.now()): NewTeachingNote {
  const a = from.about;
  return {
    id: newUuid(),
    at: now,
    words: words.trim(),
    course: from.course ?? null,
    courseTitle: from.courseTitle ?? null,
    about: a && a.label ? { label: a.label, kind: a.kind ?? 'course', ref: a.ref ?? null } : null,
    lesson: from.lesson ?? null,
  };
}

export async function keepTeachingNote(note: NewTeachingNote): Promise<void> {
  await api('/v1/teaching-notes', { method: 'POST', body: note });
}

export interface DueMoment {
  id: string;
  room: string;
  back: string;
  words: string;
  title: string;
  courseTitle: string;
}

export interface PlanItem {
  id: string;
  date: string;
  title: string;
  kind: string;
  course?: string;
  own?: boolean;
  [more: string]: unknown;
}

/** The moments `caught_due` lists, each checked; one without an id, course or date is left out. */
export function readDue(v: unknown): DueMoment[] {
  return (Array.isArray(v) ? v : []).flatMap((x): DueMoment[] => {
    const r = x && typeof x === 'object' ? (x as Record<string, unknown>) : {};
    if (typeof r.id !== 'string' || typeof r.room !== 'string' || typeof r.back !== 'string') return [];
    const s = (k: string) => (typeof r[k] === 'string' ? (r[k] as string) : '');
    return [{ id: r.id, room: r.room, back: r.back, words: s('words'), title: s('title'), courseTitle: s('courseTitle') }];
  });
}

/** Moments due back in the `days` from `first`, as the person's own plan items on those dates. */
export function dueBackItems(due: readonly DueMoment[], first: string, days = 7): PlanItem[] {
  return momentsDueBack(due, first, days).map((m) => {
    const words = [...m.words.trim()].slice(0, 80).join('');
    return {
      id: `moment-${m.room}-${m.id}`,
      date: m.back,
      title: translate('dock.backTitle', { what: words || m.title }),
      kind: 'moment',
      course: m.room,
      courseTitle: m.courseTitle,
      moment: m.id,
      own: true,
    };
  });
}

// --- busy courses ---

export const PREP_WATCH_MS = 20_000;
const busy = new Map<string, string>();
const busyListeners = new Set<() => void>();
let watch: ReturnType<typeof setInterval> | null = null;

function changed(): void {
  for (const fn of [...busyListeners]) fn();
}

export function busyCourseSet(): Set<string> {
  return new Set(busy.values());
}

export function onBusyChange(fn: () => void): () => void {
  busyListeners.add(fn);
  return () => busyListeners.delete(fn);
}

async function checkRuns(): Promise<void> {
  for (const [key, slug] of [...busy]) {
    if (!key.startsWith('prep:')) continue;
    try {
      const answer = (await api(`/v1/courses/${encodeURIComponent(slug)}/runs`)) as { run?: { state?: unknown } } | null;
      if (answer?.run?.state !== 'running' && busy.delete(key)) changed();
    } catch {
      // a failed look changes nothing
    }
  }
  stopWatchWhenIdle();
}

function stopWatchWhenIdle(): void {
  if (watch && ![...busy.keys()].some((k) => k.startsWith('prep:'))) {
    clearInterval(watch);
    watch = null;
  }
}

export function markBusy(key: string, slug: string): void {
  busy.set(key, slug);
  changed();
  if (key.startsWith('prep:') && !watch) watch = setInterval(() => void checkRuns(), PREP_WATCH_MS);
}

export function markIdle(key: string): void {
  if (busy.delete(key)) changed();
  stopWatchWhenIdle();
}

onPersonReset(() => {
  busy.clear();
  stopWatchWhenIdle();
  changed();
});

export interface CritRoomItem {
  slug: string;
  courseTitle: string;
  title: string;
  date: string;
  time: string;
  kind: string;
  id: string | number;
}

export function openCritRoom(item: CritRoomItem, startNow = false): void {
  const detail: Record<string, unknown> = { ...item, kind: item.kind === 'pinup' ? 'pinup' : 'crit' };
  if (startNow) detail.startNow = true;
  window.dispatchEvent(new CustomEvent('kelm-crit-room', { detail }));
}

/** The studio bar's actions on a course's design step, answered by the design screen while it is shown. */
export const DESIGN_SUGGEST = 'kelm-design-suggest';
export const DESIGN_QUESTION = 'kelm-design-question';
