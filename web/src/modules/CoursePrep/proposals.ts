// The agents' proposals: reading the list, the card's counts, the quote highlight, and the actions' rules.
import { api } from '../../frame/apiCore';
import { coursePath } from './prep';

export interface Claim {
  text?: string;
  en?: string;
  quote?: string;
  found?: boolean | number;
  checks?: string[];
  refs?: { n?: number; t?: number | null; text?: string }[];
  web?: { url?: string; at?: string; excerpt?: string };
}
export interface Proposal {
  number: number;
  url?: string;
  sentBack?: { note?: string }[];
  critic?: { model?: string; overall?: string; claims?: { n: number; supported: 'yes' | 'partly' | 'no'; note?: string }[] };
  data: {
    kind?: string;
    lang?: string;
    title?: string;
    lesson?: string;
    url?: string;
    model?: string;
    prompt?: string;
    items?: unknown[];
    claims?: Claim[];
  };
}

export async function loadProposals(slug: string): Promise<{ proposals: Proposal[]; critic: boolean }> {
  const a = (await api<{ proposals?: unknown; critic?: unknown } | null>(coursePath(slug, 'proposals'))) ?? {};
  const proposals = Array.isArray(a.proposals) ? (a.proposals as Proposal[]).filter((p) => p && typeof p.number === 'number').map((p) => ({ ...p, data: p.data ?? {} })) : [];
  return { proposals, critic: a.critic === true };
}

export const kindOf = (p: Proposal) => p.data.kind || 'key-ideas';
export const isHindi = (p: Proposal) => p.data.lang === 'hi';

/** A plain text item counts as {text}. */
export const itemsOf = (p: Proposal): Record<string, unknown>[] => (p.data.items ?? []).map((i) => (typeof i === 'string' ? { text: i } : ((i ?? {}) as Record<string, unknown>)));

export function cardCounts(p: Proposal) {
  const claims = p.data.claims ?? [];
  const verdicts = p.critic?.claims ?? [];
  const quoted = isHindi(p) ? [] : claims.filter((c) => typeof c.quote === 'string' && c.quote !== '');
  return {
    yes: verdicts.filter((v) => v.supported === 'yes').length,
    partly: verdicts.filter((v) => v.supported === 'partly').length,
    no: verdicts.filter((v) => v.supported === 'no').length,
    quoted: quoted.length,
    found: quoted.filter((c) => !!c.found).length,
    problems: claims.reduce((s, c) => s + (c.checks?.length ?? 0), 0),
  };
}

/** The text cut around the first case-insensitive occurrence of the quote, for a highlight. */
export function highlight(text: string, quote: string | undefined): [string, string, string] | null {
  if (!quote) return null;
  const at = text.toLowerCase().indexOf(quote.toLowerCase());
  if (at < 0) return null;
  return [text.slice(0, at), text.slice(at, at + quote.length), text.slice(at + quote.length)];
}

export const NOTE_MIN = 3;
export const NOTE_MAX = 300;
export const keptNote = (words: string) => words.trim().slice(0, NOTE_MAX);
export const canMerge = (note: string, items: readonly unknown[]) => note.trim().length >= NOTE_MIN && items.length > 0;
export const canSendBack = (note: string) => note.trim().length >= NOTE_MIN;

export async function actOn(slug: string, number: number, action: 'merge' | 'send-back' | 'leave-out', body: Record<string, unknown>): Promise<void> {
  await api(coursePath(slug, 'proposals', number, action), { method: 'POST', body });
}

/** The lesson page at a time into its lecture; an untimed slide opens the lesson itself. */
export function refAddress(lessonUrl: string, t: number | null | undefined): string {
  const base = lessonUrl.replace(/#.*$/, '');
  return typeof t === 'number' ? `${base}#kelm-t=${t}` : lessonUrl;
}
