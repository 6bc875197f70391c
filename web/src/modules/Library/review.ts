// The review queue's rules: the level ticked checks give, what blocks accepting or returning, and the lines that say
// where a version stands.
import { translate } from '../../i18n/lang';

export const CHECKS = ['privacy', 'security', 'keyboard', 'screenreader', 'wcag', 'readers'] as const;
export type Check = (typeof CHECKS)[number];

export interface Decision {
  decision: string;
  byName: string;
  at: string;
  note: string;
  level: string;
  waitsForSecond: boolean;
  byMe: boolean;
  confirmedByName: string;
  confirmedAt: string;
}

export interface QueueEntry {
  key: string;
  tool: string;
  name: string;
  version: string;
  commit: string;
  tag: string;
  url: string;
  ai: boolean;
  error: string;
  listed: { version: string; level: string; reviewVersion: string };
  treeHash: string;
  perms: string[];
  net: string[];
  pipeline: string;
  privacy: Record<string, string>;
  accessibility: Record<string, string>;
  ok: boolean;
  checks: { id: string; name: string; detail: string; state: 'pass' | 'fail' | 'look' }[];
  decision: Decision | null;
}

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : {});
const s = (v: unknown) => (typeof v === 'string' ? v : '');
const strings = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
const textMap = (v: unknown) => Object.fromEntries(Object.entries(rec(v)).filter(([, t]) => typeof t === 'string')) as Record<string, string>;

export function readQueue(answer: unknown): QueueEntry[] {
  const items = rec(answer).items;
  return (Array.isArray(items) ? items : []).map((v) => {
    const r = rec(v);
    const listed = rec(r.listed);
    const d = r.decision ? rec(r.decision) : null;
    return {
      key: `${s(r.tool)}${s(r.commit)}`,
      tool: s(r.tool),
      name: s(r.name),
      version: s(r.version),
      commit: s(r.commit),
      tag: s(r.tag),
      url: s(r.url),
      ai: r.ai === true,
      error: s(r.error),
      listed: { version: s(listed.version), level: s(listed.level), reviewVersion: s(rec(listed.review).version) },
      treeHash: s(r.treeHash),
      perms: strings(r.perms),
      net: strings(r.net),
      pipeline: s(r.pipeline),
      privacy: textMap(r.privacy),
      accessibility: textMap(r.accessibility),
      ok: r.ok === true,
      checks: (Array.isArray(r.checks) ? r.checks : []).map(rec).map((c) => ({
        id: s(c.id),
        name: s(c.name),
        detail: s(c.detail),
        state: c.state === 'pass' || c.state === 'fail' || c.state === 'look' ? c.state : c.ok === true ? 'pass' : 'fail',
      })),
      decision: d
        ? {
            decision: s(d.decision),
            byName: s(d.byName),
            at: s(d.at),
            note: s(d.note),
            level: s(d.level),
            waitsForSecond: d.waitsForSecond === true,
            byMe: d.byMe === true,
            confirmedByName: s(d.confirmedByName),
            confirmedAt: s(d.confirmedAt),
          }
        : null,
    };
  });
}

export function levelOf(ticked: readonly string[]): 'verified' | 'reviewed' | 'community' {
  const has = (c: Check) => ticked.includes(c);
  if (!(has('privacy') && has('security') && has('keyboard') && has('screenreader'))) return 'community';
  return has('wcag') && has('readers') ? 'verified' : 'reviewed';
}

const levelName = (level: string) => (['verified', 'reviewed', 'community'].includes(level) ? translate(`lib.lv.${level}`) : '');

export function listedLine(e: QueueEntry): string {
  return e.listed.version ? translate('lrev.listed', { v: e.listed.version, level: levelName(e.listed.level) }) : translate('lrev.notListed');
}

/** Confirm mode: an acceptance that waits for a second reviewer, made by someone else. */
export const confirmMode = (e: QueueEntry): boolean => !!e.decision && e.decision.decision === 'accept' && e.decision.waitsForSecond && !e.decision.byMe;

export interface Form {
  ticked: string[];
  noConflict: boolean;
  note: string;
}

/** The blockers of accepting and of returning, each once, in the order the form lists them. */
export function blockers(e: QueueEntry, f: Form): { accept: string[]; ret: string[]; all: string[] } {
  const accept: string[] = [];
  if (!f.noConflict) accept.push('lrev.why.noConflict');
  if (!e.ok) accept.push('lrev.why.checks');
  else if (!e.treeHash) accept.push('lrev.why.files');
  if (confirmMode(e) && CHECKS.some((c) => !f.ticked.includes(c))) accept.push('lrev.why.six');
  const ret: string[] = [];
  if (!f.noConflict) ret.push('lrev.why.noConflict');
  if (!f.note.trim()) ret.push('lrev.why.note');
  const all = [...accept, ...ret.filter((k) => !accept.includes(k))];
  return { accept, ret, all };
}

/** Where a decision stands, as one line. */
export function decisionLine(e: QueueEntry): string {
  const d = e.decision;
  if (!d) return '';
  if (d.decision === 'return') return translate('lrev.returned', { by: d.byName, at: d.at, note: d.note });
  const listed = e.listed.version === e.version && e.listed.reviewVersion === e.version;
  if (d.level === 'verified') {
    return translate(listed ? 'lrev.verifiedListed' : 'lrev.verifiedWaiting', { by: d.byName, at: d.at, by2: d.confirmedByName, at2: d.confirmedAt });
  }
  return translate(listed ? 'lrev.acceptedListed' : 'lrev.acceptedWaiting', { by: d.byName, at: d.at, level: levelName(d.level || 'community') });
}
