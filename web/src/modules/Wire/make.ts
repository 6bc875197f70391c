// Making things on a course wire: the form's fields and what a save sends, the AI draft's words, invitations, and
// how the course wire sorts its things.
import { currentLocale, translate } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { apiPath } from '../../frame/outbox';
import { rec, str, type Thing } from '../../frame/wire/thing';

export type MakeKind = 'notice' | 'brief' | 'jury' | 'labjob';
export const MAKE_KINDS: MakeKind[] = ['notice', 'brief', 'jury', 'labjob'];
export const LEVELS = ['strong', 'developing', 'beginning'] as const;
export interface RubricRow {
  criterion: string;
  strong: string;
  developing: string;
  beginning: string;
}

export interface ThingForm {
  kind: MakeKind;
  title: string;
  body: string;
  ai: boolean;
  date: string;
  time: string;
  team: boolean;
  rubric: RubricRow[];
  blind: boolean;
  place: string;
  brief: number;
  jurors: number[];
  community: number;
  machine: string;
  material: string;
  quantity: string;
}

export const LIMITS = { title: 200, place: 120, machine: 80, material: 120, quantity: 60, name: 120, note: 200, words: 1500 };

const emptyRow = (): RubricRow => ({ criterion: '', strong: '', developing: '', beginning: '' });

export function newForm(kind: MakeKind): ThingForm {
  return {
    kind,
    title: '',
    body: '',
    ai: false,
    date: '',
    time: kind === 'jury' ? '10:00' : '',
    team: true,
    rubric: [emptyRow()],
    blind: false,
    place: '',
    brief: 0,
    jurors: [],
    community: 0,
    machine: '',
    material: '',
    quantity: '',
  };
}

const numbers = (v: unknown): number[] => (Array.isArray(v) ? v.filter((n): n is number => typeof n === 'number') : []);

/** The form filled from a draft thing, for changing it. */
export function formOf(thing: Thing): ThingForm {
  const kind = (MAKE_KINDS as string[]).includes(thing.kind) ? (thing.kind as MakeKind) : 'notice';
  const d = thing.data;
  const [date = '', time = ''] = str(d.due).split(' ');
  const rows = Array.isArray(d.rubric) ? d.rubric.map(rec).map((r) => ({ criterion: str(r.criterion), strong: str(r.strong), developing: str(r.developing), beginning: str(r.beginning) })) : [];
  return {
    ...newForm(kind),
    title: thing.title,
    body: thing.body,
    ai: d.ai === true,
    date,
    time,
    team: d.team !== false,
    rubric: rows.length ? rows : [emptyRow()],
    blind: d.blind === true,
    place: str(d.place),
    brief: typeof d.brief === 'number' ? d.brief : 0,
    jurors: numbers(d.jurors),
    community: typeof d.community === 'number' ? d.community : 0,
    machine: str(d.machine),
    material: str(d.material),
    quantity: str(d.quantity),
  };
}

/** Every field, in every save; the server keeps those of the kind. */
export function thingFields(f: ThingForm): Record<string, unknown> {
  return {
    kind: f.kind,
    title: f.title.slice(0, LIMITS.title),
    body: f.body,
    ai: f.kind === 'notice' && f.ai,
    due: f.date ? (f.time ? `${f.date} ${f.time}` : f.date) : '',
    team: f.team,
    rubric: f.rubric.filter((r) => r.criterion.trim() !== ''),
    blind: f.blind,
    place: f.place.slice(0, LIMITS.place),
    brief: f.brief,
    jurors: f.jurors,
    community: f.jurors.includes(f.community) ? f.community : 0,
    machine: f.machine.slice(0, LIMITS.machine),
    material: f.material.slice(0, LIMITS.material),
    quantity: f.quantity.slice(0, LIMITS.quantity),
  };
}

export const canSave = (f: ThingForm): boolean => f.title.trim() !== '';

export function saveLabel(f: ThingForm, changing: boolean, saving: boolean): string {
  if (saving) return translate('wire.saving');
  if (changing) return translate('wire.saveChange');
  return translate(f.kind === 'labjob' ? 'wire.sendLab' : 'wire.saveDraft');
}

/** Unsaved while the title or the body differs from what was loaded. */
export const formChanged = (f: ThingForm, loaded: ThingForm): boolean => f.title !== loaded.title || f.body !== loaded.body;

/** The words for the AI's draft: trimmed, at most 1500 characters; a draft needs 3. */
export const draftWords = (text: string): string => text.trim().slice(0, LIMITS.words);
export const canDraft = (text: string): boolean => draftWords(text).length >= 3;

// --- invitations ---

export const INVITE_ROLES = ['ta', 'juror', 'alumni', 'lab', 'guest'] as const;
export interface Invitation {
  email: string;
  name: string;
  role: (typeof INVITE_ROLES)[number];
  ends: string;
  note: string;
}

const isoDay = (d: Date) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;

export function newInvitation(today: Date): Invitation {
  const ends = new Date(today.getFullYear(), today.getMonth(), today.getDate() + 30);
  return { email: '', name: '', role: 'juror', ends: isoDay(ends), note: '' };
}

/** Some text without blanks, an "@", more such text, a dot and more such text. */
export const emailLooksRight = (email: string): boolean => /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email);

export const invitationBody = (i: Invitation) => ({ ...i, name: i.name.slice(0, LIMITS.name), note: i.note.slice(0, LIMITS.note) });

// --- the course wire ---

const OPEN_STATES = new Set(['open', 'waiting', 'accepted', 'ready', 'draft']);

/** "Going on" (open, waiting, accepted, ready or draft) and "Closed" (the rest), in the server's order. */
export function splitThings<T extends Record<string, unknown>>(things: T[]): { going: T[]; closed: T[] } {
  const going = things.filter((t) => OPEN_STATES.has(str(t.state)));
  return { going, closed: things.filter((t) => !OPEN_STATES.has(str(t.state))) };
}

/** The chip beside the course title: "you teach", "in {team}" or "student", else the role's name. */
export function roleChip(role: string, team: string): string {
  if (role === 'teacher') return translate('wire.youTeach');
  if (role === 'student') return team ? translate('wire.inTeam', { t: team }) : translate('wire.student');
  return translate(`wire.role.${role}`);
}

/** Which make buttons the person gets (the field-trial record is another screen's). */
export function makeButtons(role: string): string[] {
  const out: string[] = role === 'teacher' ? ['notice', 'brief', 'jury', 'invite', 'fieldtrial'] : [];
  if (role === 'teacher' || role === 'student' || role === 'ta') out.push('labjob');
  return out;
}

/** A YYYY-MM-DD date as the local date with numeric day, short month and numeric year; other texts as they are. */
export function isoDateText(text: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return text;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return new Intl.DateTimeFormat(currentLocale(), { day: 'numeric', month: 'short', year: 'numeric' }).format(d);
}

export const wirePath = (slug: string, ...rest: (string | number)[]) => apiPath('wire', slug, ...rest);
export const saveThing = (slug: string, f: ThingForm, changing: number | string | null) =>
  api(changing === null ? wirePath(slug, 'things') : wirePath(slug, 'thing', changing, 'edit'), { method: 'POST', body: thingFields(f) });
export const draftNotice = (slug: string, words: string) =>
  api(wirePath(slug, 'notice-draft'), { method: 'POST', body: { words: draftWords(words) } }).then((a) => ({ title: str(rec(a).title), body: str(rec(a).body) }));
export const invite = (slug: string, body: unknown) => api(wirePath(slug, 'people'), { method: 'POST', body }).then((a) => rec(a).people);
