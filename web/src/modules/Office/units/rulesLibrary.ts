// The unit's rules library and handover packs as the page reads them: official addresses, the entry form's checks,
// the search sent, which entries need a look, and who may take over a pack.
import { isIsoDay as isDay } from './booking';

export const RULE_AUDIENCES = ['everyone', 'faculty', 'staff', 'office'] as const;
export const RULE_LICENCES = ['public', 'permission', 'internal'] as const;
export const MAX_RULE_DATES = 20;

export interface Rule {
  id: string;
  title: string;
  issuer?: string;
  url: string;
  version?: string;
  versionDate?: string;
  audience?: string;
  licence?: string;
  scope?: 'institution' | 'unit';
  unit?: { slug: string; short: string } | null;
  note?: string;
  dates?: { date: string; what: string }[];
  checked?: string | null;
  checkedBy?: string;
  age?: 'fresh' | 'stale' | 'old' | 'never';
  source?: { state?: 'changed' | 'same' | 'failed' | 'unmarked' | 'none'; changed?: string; looked?: string };
  sample?: boolean;
  mayCurate?: boolean;
}

export interface RulesAnswer {
  rules: Rule[];
  mayCurate: boolean;
  head: boolean;
  curators: { member: string; name: string }[];
}

export const needsLook = (r: Rule): boolean => r.source?.state === 'changed' || r.age === 'stale' || r.age === 'old' || r.age === 'never';

/** The search as sent: trimmed, at most 80 characters, left out when empty. */
export const rulesQuery = (typed: string): string | null => {
  const q = typed.trim().slice(0, 80);
  return q ? q : null;
};

const INTRANET = ['localhost', 'local', 'internal', 'test', 'invalid', 'lan', 'home', 'corp'];

/** An official address in its kept form (https, a public-looking host), or null. */
export function officialAddress(text: string): string | null {
  const t = text.trim();
  if (!t || t.length > 500) return null;
  let u: URL;
  try {
    u = new URL(/^[a-z][a-z0-9+.-]*:/i.test(t) ? t : `https://${t}`);
  } catch {
    return null;
  }
  const host = u.hostname.toLowerCase();
  if (u.protocol !== 'https:' || u.username || u.password || !host.includes('.') || host.includes(':') || host.startsWith('[')) return null;
  if (/^\d{1,3}(\.\d{1,3}){3}$/.test(host)) return null;
  if (INTRANET.includes(host.replace(/\.$/, '').split('.').pop() ?? '')) return null;
  return u.href;
}

export interface RuleForm {
  title: string;
  issuer: string;
  url: string;
  version: string;
  versionDate: string;
  audience: string;
  scope: 'institution' | 'unit';
  licence: string;
  note: string;
  dates: { date: string; what: string }[];
}

export const emptyRuleForm = (): RuleForm => ({ title: '', issuer: '', url: '', version: '', versionDate: '', audience: 'everyone', scope: 'unit', licence: 'public', note: '', dates: [] });


/** The first failing field as its refusal key, or null. */
export function ruleFormProblem(f: RuleForm): string | null {
  const title = f.title.trim();
  if (title.length < 3 || title.length > 200) return 'ofc.x.rule-title';
  if (officialAddress(f.url) === null) return 'ofc.x.rule-url';
  if (f.versionDate && !isDay(f.versionDate)) return 'ofc.x.rule-date';
  if (!(RULE_AUDIENCES as readonly string[]).includes(f.audience) || !(RULE_LICENCES as readonly string[]).includes(f.licence)) return 'ofc.x.rule-fields';
  if (f.dates.some((d) => d.date && d.what.trim() && !isDay(d.date))) return 'ofc.x.rule-date';
  return null;
}

/** The entry as sent: fields cut to their limits, date rows without a day or words left out. */
export function ruleBody(f: RuleForm): Record<string, unknown> {
  return {
    title: f.title.trim().slice(0, 200),
    issuer: f.issuer.trim().slice(0, 160),
    url: officialAddress(f.url),
    version: f.version.trim().slice(0, 60),
    versionDate: f.versionDate || null,
    audience: f.audience,
    scope: f.scope,
    licence: f.licence,
    note: f.note.trim().slice(0, 400),
    dates: f.dates
      .filter((d) => d.date && d.what.trim())
      .slice(0, MAX_RULE_DATES)
      .map((d) => ({ date: d.date, what: d.what.trim().slice(0, 160) })),
  };
}

export const ruleForm = (r: Rule): RuleForm => ({
  title: r.title,
  issuer: r.issuer ?? '',
  url: r.url,
  version: r.version ?? '',
  versionDate: r.versionDate ?? '',
  audience: r.audience ?? 'everyone',
  scope: r.scope === 'institution' ? 'institution' : 'unit',
  licence: r.licence ?? 'public',
  note: r.note ?? '',
  dates: (r.dates ?? []).slice(0, MAX_RULE_DATES),
});

// --- handovers ---

export interface HandoverPack {
  id: string;
  from: string;
  fromId?: string;
  event: 'pause' | 'move' | 'end' | 'leave';
  made: string;
  to?: string | null;
  state: 'open' | 'accepted' | 'set-aside';
  accepted?: string | null;
  note?: string;
  fromNote?: string;
  mayWrite?: boolean;
  items?: { courses?: { title: string }[]; requests?: number; invitations?: number; projects?: { title: string }[]; curator?: boolean };
}

/** An open pack with nobody named yet carries the needs-successor chip. */
export const needsSuccessor = (p: HandoverPack): boolean => p.state === 'open' && !p.to;

export const nothingOpen = (p: HandoverPack): boolean => {
  const i = p.items ?? {};
  return !i.courses?.length && !i.requests && !i.invitations && !i.projects?.length && !i.curator;
};

const WORKERS = ['faculty', 'staff', 'office', 'head'];

/** Who may take over a pack: active members who work in the unit, other than the one who left. */
export function successors<M extends { id: string; name: string; role: string; state: string }>(members: M[], pack: HandoverPack): M[] {
  return members.filter((m) => m.state === 'active' && WORKERS.includes(m.role) && m.id !== pack.fromId && m.name !== pack.from);
}

/** Members the head may name as rules curators: active, working in the unit (not the head), not curators yet. */
export function curatorChoices<M extends { id: string; role: string; state: string }>(members: M[], curators: { member: string }[]): M[] {
  return members.filter((m) => m.state === 'active' && ['faculty', 'staff', 'office'].includes(m.role) && !curators.some((c) => c.member === m.id));
}
