// A wire thing as its page reads it, the calls it makes (every path segment from outside encoded), file sizes and
// the hand-in form's limits, downloads, and the held feedback and jury notes of hand-ins and briefs.
import { blobBase64 } from '../base64';
import { saveLabFile } from '../exports';
import { translate, translateCount } from '../../i18n/lang';
import { api } from '../apiCore';
import { apiPath } from '../outbox';
import { onPersonReset } from '../kit3/localKeys';

type Rec = Record<string, unknown>;
export const rec = (v: unknown): Rec => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : {});
export const str = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
export const list = (v: unknown): Rec[] => (Array.isArray(v) ? v.map(rec) : []);

export interface Thing {
  id: number | string;
  kind: string;
  kindName: string;
  title: string;
  body: string;
  state: string;
  stateName: string;
  owner: string;
  by: string;
  mine: boolean;
  role: string;
  can: string[];
  data: Rec;
  dueText: string;
  updated: string;
  parentThing: Rec | null;
  children: Rec[];
  events: Rec[];
  held: unknown;
  raw: Rec;
}

export function readThing(answer: unknown): Thing | null {
  const a = rec(answer);
  if (typeof a.id !== 'number' && typeof a.id !== 'string') return null;
  return {
    id: a.id,
    kind: str(a.kind),
    kindName: str(a.kindName),
    title: str(a.title),
    body: str(a.body),
    state: str(a.state),
    stateName: str(a.stateName),
    owner: str(a.owner),
    by: str(a.by),
    mine: a.mine === true,
    role: str(a.role),
    can: Array.isArray(a.can) ? a.can.filter((c): c is string => typeof c === 'string') : [],
    data: rec(a.data),
    dueText: str(a.dueText),
    updated: str(a.updated),
    parentThing: a.parentThing ? rec(a.parentThing) : null,
    children: list(a.children),
    events: list(a.events),
    held: a.held,
    raw: a,
  };
}

export const thingPath = (slug: string, id: number | string, ...rest: (string | number)[]) => apiPath('wire', slug, 'thing', id, ...rest);
export const loadThing = (slug: string, id: number | string) => api(thingPath(slug, id)).then(readThing);

/** The body cut into paragraphs at every run of two or more line ends. */
export const paragraphs = (body: string): string[] => body.split(/(?:\r?\n){2,}/).filter((p) => p.trim() !== '');

export const MAX_FILES = 12;
export const MAX_BYTES = 41_943_040;

/** KB (rounded, at least 1) below 1 MiB, else MB with one decimal. */
export function sizeText(bytes: number): string {
  if (bytes < 1_048_576) return translate('wire.kb', { n: Math.max(1, Math.round(bytes / 1024)) });
  return translate('wire.mb', { n: (bytes / 1_048_576).toFixed(1) });
}

/** The files a hand-in takes: the first twelve chosen; refused when together larger than the limit. */
export function handinFiles<T extends { size: number }>(chosen: T[]): { files: T[]; tooBig: boolean } {
  const files = chosen.slice(0, MAX_FILES);
  return { files, tooBig: files.reduce((n, f) => n + f.size, 0) > MAX_BYTES };
}

/**
 * Downloads the n-th file of a thing into the lab folder. The server's name goes to `lab_save_file`, which keeps only
 * the exports' cleaned form of it, so no name from outside can say where the file lands. Answers the saved path.
 */
export async function downloadFile(slug: string, id: number | string, n: number, listedName: string): Promise<string> {
  const file = rec(await api(thingPath(slug, id, 'file', n)));
  const name = str(file.name) || listedName;
  return saveLabFile(name, str(file.data));
}

// --- held feedback and jury notes ---

export type HeldKind = 'feedback' | 'jurynote';
export interface Held {
  handin: number;
  kind: HeldKind;
  body: string;
}

const readHeld = (v: Rec): Held | null =>
  typeof v.handin === 'number' && (v.kind === 'feedback' || v.kind === 'jurynote') ? { handin: v.handin, kind: v.kind, body: str(v.body) } : null;

/** The held texts of a thing: a brief's list, or a hand-in's map from kind to entry. */
export function heldTexts(held: unknown): Held[] {
  if (Array.isArray(held)) return held.map(rec).map(readHeld).filter((h): h is Held => h !== null);
  return Object.values(rec(held)).map(rec).map(readHeld).filter((h): h is Held => h !== null);
}

export function feedbackState(handin: Rec, held: Held[]): 'kept' | 'returned' | 'none' {
  if (held.some((h) => h.kind === 'feedback' && h.handin === handin.id)) return 'kept';
  return handin.state === 'returned' ? 'returned' : 'none';
}

/** A held text as a row shows it: whole up to 140 characters, else its first 139 and "…". */
export const heldPreview = (body: string): string => {
  const chars = [...body];
  return chars.length > 140 ? chars.slice(0, 139).join('') + '…' : body;
};

/** Rows are lettered A to Z, then from A again. */
export const rowLetter = (index: number): string => String.fromCharCode(65 + (index % 26));

/** The hand-ins to return (or send) together: those with a non-blank held text of that kind, in the brief's order, then by id. */
export function handinsToReturn(handins: Rec[], held: Held[], kind: HeldKind): number[] {
  const waiting = new Set(held.filter((h) => h.kind === kind && h.body.trim() !== '').map((h) => h.handin));
  const order = handins.map((h) => h.id).filter((id): id is number => typeof id === 'number');
  const inOrder = order.filter((id) => waiting.has(id));
  const rest = [...waiting].filter((id) => !order.includes(id)).sort((a, b) => a - b);
  return [...inOrder, ...rest];
}

export const holdText = (slug: string, handin: number, kind: HeldKind, body: string) => api(thingPath(slug, handin, 'hold'), { method: 'POST', body: { kind, body } });
export const unholdText = (slug: string, handin: number, kind: HeldKind) => api(thingPath(slug, handin, 'unhold'), { method: 'POST', body: { kind } });

export interface ReturnAllDeps {
  confirm: (question: string) => Promise<boolean>;
  /** Puts the "returnall" item in the outbox, where it can still be held back in its first seconds. */
  queue: (body: { course: string; brief: number; kind: HeldKind; handins: number[] }) => Promise<void>;
}

/**
 * Returns all feedback on a brief (or sends all jury notes) through the outbox: nothing waiting says so and asks
 * nothing; otherwise the person is asked first. Answers what happened with the text to show.
 */
export async function returnAllHeld(
  course: string,
  brief: number,
  handins: Rec[],
  held: Held[],
  kind: HeldKind,
  deps: ReturnAllDeps,
): Promise<{ done: 'none' | 'declined' | 'queued'; text: string }> {
  const ids = handinsToReturn(handins, held, kind);
  const jury = kind === 'jurynote';
  if (!ids.length) return { done: 'none', text: translate(jury ? 'teach4.noneWaitsJ' : 'teach4.noneWaits') };
  if (!(await deps.confirm(translateCount(jury ? 'teach4.sendJuryAsk' : 'teach4.returnAsk', ids.length, { n: ids.length })))) {
    return { done: 'declined', text: '' };
  }
  await deps.queue({ course, brief, kind, handins: ids });
  return { done: 'queued', text: translateCount(jury ? 'teach4.r.sendingJury' : 'teach4.r.returning', ids.length, { n: ids.length }) };
}

// --- replies, hand-ins and actions with a text ---

/** Actions that need a text written first, with their prompt; the text goes as {"note"}. */
export const NOTE_ACTIONS: Record<string, [label: string, prompt: string]> = {
  decline: ['wire.a.decline', 'wire.a.declineWhy'],
  'ask-approval': ['wire.a.askApproval', 'wire.a.askApprovalWhat'],
};

/** The outbox item of a reply to a thing; the outbox sends it to the thing's reply address. */
export const replyBody = (course: string, thing: number | string, text: string, about: string | null) => ({ course, thing, text, about });

/** The file's bytes as base64, without a data-URL prefix. */
export function fileBase64(file: Blob): Promise<string> {
  return blobBase64(file).catch(() => {
    throw new Error(translate('wire.unreadable'));
  });
}

/**
 * What a hand-in sends: refused as too big (before anything is read) or with an unreadable file, else the files
 * as {name, data} with the note.
 */
export async function handinBody(files: File[], note: string, read: (f: File) => Promise<string> = fileBase64): Promise<{ error: string } | { files: { name: string; data: string }[]; note: string }> {
  const { files: kept, tooBig } = handinFiles(files);
  if (tooBig) return { error: translate('wire.tooBig') };
  try {
    return { files: await Promise.all(kept.map(async (f) => ({ name: f.name, data: await read(f) }))), note };
  } catch {
    return { error: translate('wire.unreadable') };
  }
}

// --- what a page adds to the body, and the person's replies still waiting ---

/** Lines a kind adds under the body: a lab job's machine, material and quantity; a jury's place, jurors and
 * community seat; a blind brief; the reason of a declined thing; a message's recipients and subject. */
export function bodyExtras(t: Thing): string[] {
  const d = t.data;
  const out: string[] = [];
  if (t.kind === 'labjob') {
    const line = [str(d.machine), str(d.material), str(d.quantity)].filter(Boolean).join(' · ');
    if (line) out.push(line);
  }
  if (t.kind === 'jury') {
    if (str(d.place)) out.push(str(d.place));
    const names = Array.isArray(d.jurorNames) ? d.jurorNames.map(str).filter(Boolean).join(', ') : str(d.jurorNames);
    if (names) out.push(translate('wire.jurorsAre', { names }));
    if (str(d.communityName)) out.push(translate('wire.communitySeat', { name: str(d.communityName) }));
  }
  if (t.kind === 'brief' && d.blind === true) out.push(translate('wire.blindOn'));
  if (str(d.declined)) out.push(translate('wire.declinedWhy', { why: str(d.declined) }));
  if (t.kind === 'message') {
    if (str(d.toNames)) out.push(translate('inbox5.to', { who: str(d.toNames) }));
    if (str(d.about)) out.push(translate('inbox5.about', { what: str(d.about) }));
  }
  return out;
}

/** The person's replies to this thing still in the outbox, with what each is doing. */
export function waitingReplies(items: readonly { id: string; to: string; body?: unknown; text?: string; state?: string; error?: string }[], slug: string, id: number | string) {
  return items
    .filter((i) => i.to === 'reply' && rec(i.body).course === slug && String(rec(i.body).thing) === String(id))
    .map((i) => ({ id: i.id, text: i.text ?? str(rec(i.body).text), state: i.state === 'sending' ? ('sending' as const) : i.error ? ('error' as const) : ('leaving' as const), error: i.error ?? '' }));
}

// Files and a note another screen leaves for one brief's hand-in form (the album's chosen takes), and the form's own
// files and note while it is open: they stay, in this page only, until they are handed in or emptied, so the form
// drawn again (the page loading anew, the person coming back) still holds them. They go at sign-out.
const offered = new Map<string, { files: File[]; note: string }>();
onPersonReset(() => offered.clear());

export function offerHandin(course: string, brief: number | string, files: File[], note: string): void {
  offered.set(`${course}/${String(brief)}`, { files: files.slice(0, MAX_FILES), note });
}

export function offeredHandin(course: string, brief: number | string): { files: File[]; note: string } | null {
  return offered.get(`${course}/${String(brief)}`) ?? null;
}

/** What the form holds now; nothing held (handed in, or emptied by the person) forgets it. */
export function keepHandin(course: string, brief: number | string, files: File[], note: string): void {
  if (files.length === 0 && note.trim() === '') offered.delete(`${course}/${String(brief)}`);
  else offerHandin(course, brief, files, note);
}

/** Who the meta line names: a returned hand-in says to whom it went back. */
export function ownerLine(t: Thing): string {
  if (t.kind === 'handin' && t.state === 'returned') return t.mine ? translate('fp24.returnedToYou') : translate('fp24.returnedTo', { who: t.owner });
  return t.owner;
}
