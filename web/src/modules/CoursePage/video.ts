// Lecture videos: the credit line under a lesson video, the addresses it may link to, which origins speak for the
// player, and the credit editor's record.

export interface Licence {
  id: string;
  label: string;
  url: string;
}

export interface Credit {
  lecturer: string;
  institute: string;
  source: string;
  licence: Licence;
  original: string;
  course: string;
  set: boolean;
}

const text = (v: unknown) => (typeof v === 'string' ? v : '');

export function readCredit(v: unknown): Credit {
  const c = (v && typeof v === 'object' ? v : {}) as Record<string, unknown>;
  const l = (c.licence && typeof c.licence === 'object' ? c.licence : {}) as Record<string, unknown>;
  return {
    lecturer: text(c.lecturer),
    institute: text(c.institute),
    source: text(c.source),
    licence: { id: text(l.id), label: text(l.label), url: text(l.url) },
    original: text(c.original),
    course: text(c.course),
    set: c.set === true,
  };
}

/** An address counts only when it is https and at most 290 further characters without blanks, quotes or brackets. */
export const isLinkable = (url: string) => /^https:\/\/[^\s"'<>]{1,290}$/.test(url);

export interface CreditPart {
  text: string;
  /** Message key of the text instead of `text`. */
  key?: string;
  values?: Record<string, string>;
  href?: string;
}

/** The credit line's parts in order, joined by " · " when shown; `original` false leaves out the video's own link. */
export function creditParts(c: Credit, title: string, original = true): CreditPart[] {
  const parts: CreditPart[] = [];
  const who = [c.lecturer, c.institute].map((s) => s.trim()).filter(Boolean).join(', ');
  parts.push(who ? { text: '', key: 'vc.lecture', values: { who } } : { text: '', key: 'vc.video', values: { title } });
  if (c.source.trim()) parts.push({ text: c.source.trim() });
  if (c.licence.id || c.licence.label) {
    const link = isLinkable(c.licence.url) ? c.licence.url : undefined;
    const label = c.licence.id === 'youtube-standard' ? translate('yt.ytLicence') : c.licence.label;
    parts.push({ text: '', key: 'vc.licence', values: { label }, href: link });
  }
  if (original && isLinkable(c.original)) parts.push({ text: '', key: 'vc.original', href: c.original });
  if (isLinkable(c.course)) parts.push({ text: '', key: c.source.trim() === 'NPTEL' ? 'vc.onNptel' : 'vc.coursePage', href: c.course });
  return parts;
}

/** The explanation key of a licence choice. */
export function licenceSubKey(id: string): string {
  return ({ 'cc-by-nc-sa-4.0': 'vc.sub.ncsa', 'cc-by-sa-4.0': 'vc.sub.sa', 'cc-by-4.0': 'vc.sub.by' } as Record<string, string>)[id] ?? 'vc.sub.yt';
}

export const CREDIT_LIMITS = { lecturer: 120, institute: 120, source: 60, course: 290 } as const;

export interface CreditDraft {
  lecturer: string;
  institute: string;
  source: string;
  licence: string;
  course: string;
}

export const draftOf = (c: Credit): CreditDraft => ({ lecturer: c.lecturer, institute: c.institute, source: c.source, licence: c.licence.id, course: c.course });

export const draftChanged = (a: CreditDraft, b: CreditDraft) => (Object.keys(a) as (keyof CreditDraft)[]).some((k) => a[k] !== b[k]);

/** The note before the teacher has set the credit. */
export function importNoteKey(c: Credit, nptel: boolean): string | null {
  if (c.set) return null;
  if (nptel) return c.course ? 'vc.fromNptel' : 'fp.vc.fromNptelNoPage';
  return 'vc.fromImport';
}

export { acceptsOrigin, isAwake, readPlayerMessage, YOUTUBE_ORIGINS, type PlayerNews } from '../../frame/playerMessages';
import { isAwake, readPlayerMessage, type PlayerNews } from '../../frame/playerMessages';
import { translate } from '../../i18n/lang';

export const LISTENING_EVERY_MS = 500;
export const LISTENING_TIMES = 24;
export const QUIET_MS = 12_000;
export const LISTENING_MESSAGE = JSON.stringify({ event: 'listening', id: 'kelm-room', channel: 'widget' });

export interface PlayerWatch {
  /** The frame has loaded: start asking and arm the quiet timer. */
  loaded(): void;
  /** A message from the player's origin; answers what it said, or null once the watch has failed or stopped. */
  hear(data: unknown): PlayerNews | null;
  stop(): void;
}

/** Asks the player to talk every 500 ms (24 times at most) until it wakes, and fails it after 12 s of quiet or an error. */
export function watchPlayer(post: (message: string) => void, fail: (reason: string) => void): PlayerWatch {
  let asking: ReturnType<typeof setInterval> | undefined;
  let quiet: ReturnType<typeof setTimeout> | undefined;
  let awake = false;
  let over = false;
  const end = () => {
    over = true;
    clearInterval(asking);
    clearTimeout(quiet);
  };
  return {
    loaded() {
      if (over || asking) return;
      let n = 0;
      asking = setInterval(() => {
        if (awake || ++n > LISTENING_TIMES) return clearInterval(asking);
        post(LISTENING_MESSAGE);
      }, LISTENING_EVERY_MS);
      quiet = setTimeout(() => {
        if (!awake) {
          end();
          fail('quiet');
        }
      }, QUIET_MS);
    },
    hear(data) {
      if (over) return null;
      const news = readPlayerMessage(data);
      if (!news) return null;
      if (news.error !== undefined) {
        end();
        fail(String(news.error));
        return news;
      }
      if (isAwake(news) && !awake) {
        awake = true;
        clearInterval(asking);
        clearTimeout(quiet);
      }
      return news;
    },
    stop: end,
  };
}

export const commandText = (func: string, args: unknown[] = []) => JSON.stringify({ event: 'command', func, args });
