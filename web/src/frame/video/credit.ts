// The credit line under a lesson video: its record as the course server sends it, the addresses it may link to, and
// its parts in order.
import { translate } from '../../i18n/lang';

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
