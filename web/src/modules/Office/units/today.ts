// A working person's own Office day: the deadline radar's window and its grouping, the Needs-you list, teaching by
// day, research projects' money, forms and documents, the institute's systems and the person's own links.
import { addDays, isIsoDay as isDay } from './booking';
import { daysBetween, readLink } from './units';

// --- deadlines ---

export type RadarWindow = 'weeks' | 'semester';
export interface Term {
  from: string;
  to: string;
}

/** The radar's window: two weeks, or the semester from the institution's term calendar. */
export function radarWindow(kind: RadarWindow, today: string, terms: Term[]): { from: string; to: string } {
  if (kind === 'weeks') return { from: today, to: addDays(today, 14) };
  const sorted = [...terms].filter((t) => isDay(t.from) && isDay(t.to)).sort((a, b) => a.from.localeCompare(b.from));
  if (sorted.length === 0) return { from: today, to: addDays(today, 120) };
  const current = [...sorted].reverse().find((t) => t.from <= today);
  const next = sorted.find((t) => t.from > today);
  const term = current && addDays(current.to, 35) >= today ? current : (next ?? current) as Term;
  let end = addDays(term.to, 35);
  if (end > addDays(today, 200)) end = addDays(today, 200);
  if (end < today) end = addDays(today, 14);
  return { from: today, to: end };
}

export const RADAR_GROUPS = ['calendar', 'exam', 'holiday', 'course', 'project', 'rule', 'room'] as const;

export interface RadarItem {
  id: string;
  date: string;
  end?: string | null;
  time?: string | null;
  title: string;
  group: string;
  kind: string;
  source?: string;
  courseTitle?: string;
  projectTitle?: string;
  placeName?: string;
  who?: string;
  for?: string;
  note?: string;
  rule?: string;
}

export interface RadarSource {
  kind: string;
  label: string;
  checked?: string | null;
  sample?: boolean;
  age?: string;
  url?: string;
}

export interface Radar {
  from: string;
  to: string;
  items: RadarItem[];
  sources: Record<string, RadarSource>;
  unknown: { what: string; title?: string; projectTitle?: string; institution?: string }[];
  projects?: string;
}

/** Items lasting at least this many days that began before the window are listed once, as ongoing. */
const ONGOING_DAYS = 14;

/** The radar laid out: ongoing items by end day, then the rest by day (earlier starts on the window's first day). */
export function arrangeRadar(items: RadarItem[], from: string, group = 'all'): { ongoing: RadarItem[]; days: { day: string; items: RadarItem[] }[] } {
  const shown = group === 'all' ? items : items.filter((i) => i.group === group);
  const isOngoing = (i: RadarItem) => !!i.end && i.date < from && i.end >= from && daysBetween(i.date, i.end) >= ONGOING_DAYS;
  const ongoing = shown.filter(isOngoing).sort((a, b) => (a.end as string).localeCompare(b.end as string));
  const byDay = new Map<string, RadarItem[]>();
  for (const i of shown.filter((x) => !isOngoing(x))) {
    const day = i.date < from ? from : i.date;
    byDay.set(day, [...(byDay.get(day) ?? []), i]);
  }
  const days = [...byDay.keys()].sort().map((day) => ({ day, items: (byDay.get(day) ?? []).sort((a, b) => (a.time ?? '').localeCompare(b.time ?? '')) }));
  return { ongoing, days };
}

export function groupCounts(items: RadarItem[]): Record<string, number> {
  const out: Record<string, number> = { all: items.length };
  for (const g of RADAR_GROUPS) out[g] = items.filter((i) => i.group === g).length;
  return out;
}

/** A day's distance as a catalogue key and count: today, or in n days. */
export const dayDistance = (today: string, day: string): { key: string; n: number } =>
  day <= today ? { key: 'ofc.d.today', n: 0 } : { key: 'ofc.d.inDays', n: daysBetween(today, day) };

// --- Needs you ---

export interface NeedsInputs {
  requests: { unit: string; short: string; n: number }[];
  rechecks: number;
  addresses: number;
  invitations: number;
  myRequests: { unit: string; state: string; reason?: string }[];
  meetings: number;
  drafts: number;
  rooms: number;
  moves: number;
  packs: number;
}

export type NeedItem = { kind: string; n: number; unit?: string; short?: string; reason?: string };

/** The Needs-you list in its fixed order; entries with nothing waiting are left out. */
export function needsYou(x: NeedsInputs): NeedItem[] {
  const out: NeedItem[] = [];
  for (const r of x.requests) if (r.n > 0) out.push({ kind: 'wantJoin', n: r.n, unit: r.unit, short: r.short });
  if (x.rechecks) out.push({ kind: 'recheck', n: x.rechecks });
  if (x.addresses) out.push({ kind: 'address', n: x.addresses });
  if (x.invitations) out.push({ kind: 'invitation', n: x.invitations });
  for (const r of x.myRequests)
    if (r.state === 'open' || r.state === 'declined') out.push({ kind: r.state === 'open' ? 'myWaiting' : 'myDeclined', n: 1, unit: r.unit, reason: r.reason });
  if (x.meetings) out.push({ kind: 'meetings', n: x.meetings });
  if (x.drafts) out.push({ kind: 'drafts', n: x.drafts });
  if (x.rooms) out.push({ kind: 'rooms', n: x.rooms });
  if (x.moves) out.push({ kind: 'moves', n: x.moves });
  if (x.packs) out.push({ kind: 'packs', n: x.packs });
  return out;
}

/**
 * Where the "meetings need you" line leads: the meetings place of the unit the first meeting belongs to, and, when
 * only one meeting needs the person, that meeting itself (its id digits only).
 */
export function meetingsNeedTarget(meetings: unknown[], fallbackUnit: string): { unit: string; meeting?: string } {
  const first = meetings.map((m) => (m && typeof m === 'object' ? (m as Record<string, unknown>) : {}))[0] ?? {};
  const u = first.unit;
  const unit = typeof u === 'string' && u ? u : u && typeof u === 'object' && typeof (u as { slug?: unknown }).slug === 'string' ? String((u as { slug: string }).slug) : fallbackUnit;
  const id = String(first.id ?? first.meeting ?? '');
  return meetings.length === 1 && /^\d+$/.test(id) ? { unit, meeting: id } : { unit };
}

export interface TeachingItem {
  date: string;
  time?: string | null;
  title: string;
}

/** Today's teaching by time (untimed last), and the next 14 days by day then time. */
export function teachingDays(items: TeachingItem[], today: string): { today: TeachingItem[]; next: TeachingItem[] } {
  const byTime = (a: TeachingItem, b: TeachingItem) => (a.time ? (b.time ? a.time.localeCompare(b.time) : -1) : b.time ? 1 : 0);
  const last = addDays(today, 14);
  return {
    today: items.filter((i) => i.date === today).sort(byTime),
    next: items.filter((i) => i.date > today && i.date <= last).sort((a, b) => a.date.localeCompare(b.date) || byTime(a, b)),
  };
}

// --- projects ---

export interface Budget {
  sanctioned: number;
  spent: number;
  committed: number;
}

const round2 = (n: number) => Math.round(n * 100) / 100;
export const moneyLeft = (b: Budget): number => round2(b.sanctioned - b.spent - b.committed);
export const usedShare = (b: Budget): number => (b.sanctioned > 0 ? Math.min(1, Math.max(0, (b.spent + b.committed) / b.sanctioned)) : 0);

export function amountText(currency: string, n: number, locale: string): string {
  return `${currency} ${new Intl.NumberFormat(locale, { maximumFractionDigits: 2 }).format(n)}`;
}

/** A typed amount: commas and blanks removed; empty is 0; digits with at most two decimals; else null. */
export function readAmount(text: string): number | null {
  const t = text.replace(/[,\s]/g, '');
  if (t === '') return 0;
  return /^\d+(\.\d{1,2})?$/.test(t) ? Number(t) : null;
}

export interface ProjectForm {
  title: string;
  sponsor: string;
  kind: string;
  number: string;
  start: string;
  end: string;
}

/** The first failing check of the project form, as its message key, or null. */
export function projectFormProblem(f: ProjectForm): string | null {
  if (f.title.trim().length < 3) return 'ofc.pj.titleNeeded';
  if ((f.start && !isDay(f.start)) || (f.end && !isDay(f.end)) || (f.start && f.end && f.end < f.start)) return 'ofc.pj.dates';
  return null;
}

export const projectBody = (f: ProjectForm) => ({
  title: f.title.trim().slice(0, 200),
  sponsor: f.sponsor.trim().slice(0, 200),
  kind: f.kind,
  number: f.number.trim().slice(0, 80),
  start: f.start || null,
  end: f.end || null,
});

const DOC_TYPES = ['pdf', 'doc', 'docx', 'xls', 'xlsx', 'odt', 'ods', 'odp', 'ppt', 'pptx', 'png', 'jpg', 'jpeg', 'txt', 'md', 'csv'];
export const MAX_DOCUMENT_BYTES = 10_485_760;

/** Why a document is refused before any call (its office refusal code), or null. */
export function documentProblem(name: string, size: number): string | null {
  const ext = /\.([^.]+)$/.exec(name)?.[1]?.toLowerCase() ?? '';
  if (!DOC_TYPES.includes(ext)) return 'office-doc-type';
  if (size > MAX_DOCUMENT_BYTES) return 'office-doc-size';
  return null;
}

export const copiNameOk = (name: string): boolean => /^[A-Za-z0-9][A-Za-z0-9._-]{0,39}$/.test(name);

export interface Alert {
  kind: 'report' | 'contract' | 'end';
  date: string;
  days: number;
  title?: string;
}

/** A project's first alert as a chip: a report late or due, a contract or the project ending in N days. */
export function alertChip(alerts: Alert[]): { key: string; n: number } | null {
  const a = [...alerts].sort((x, y) => x.days - y.days)[0];
  if (!a) return null;
  if (a.kind === 'report') return a.days < 0 ? { key: 'ofc.pj.late', n: -a.days } : { key: 'ofc.pj.reportIn', n: a.days };
  return { key: a.kind === 'contract' ? 'ofc.pj.contractIn' : 'ofc.pj.endIn', n: a.days };
}

// --- institute systems and personal links ---

export interface CampusLink {
  id: string;
  name: string;
  url: string;
  level: 'pane' | 'link';
  unit?: string;
  campus?: true | 'maybe';
}

/** The institutions' own web systems, per institution slug, and the hosts that always open outside the app. */
export const CAMPUS_LINKS: Record<string, { links: CampusLink[]; outside: string[] }> = {
  varo: {
    outside: ['mail.varo.edu', 'meet.varo.edu'],
    links: [
      { id: 'erp', name: 'Student and staff records', url: 'https://erp.varo.edu/', level: 'pane' },
      { id: 'library', name: 'Library catalogue', url: 'https://library.varo.edu/', level: 'pane' },
      { id: 'mail', name: 'Institute mail', url: 'https://mail.varo.edu/', level: 'link' },
      { id: 'exams', name: 'Examination cell', url: 'https://exams.varo.edu/', level: 'pane', campus: true },
      { id: 'leave', name: 'Leave and attendance', url: 'https://leave.varo.edu/', level: 'pane' },
      { id: 'payroll', name: 'Salary slips', url: 'https://payroll.varo.edu/', level: 'pane', campus: 'maybe' },
      { id: 'purchase', name: 'Purchase requests', url: 'https://purchase.varo.edu/', level: 'pane', campus: true },
      { id: 'research', name: 'Research office', url: 'https://research.varo.edu/', level: 'pane' },
      { id: 'helpdesk', name: 'IT helpdesk', url: 'https://help.varo.edu/', level: 'link' },
      { id: 'workshop', name: 'Workshop bookings', url: 'https://workshop.varo.edu/', level: 'pane', unit: 'varo-design' },
      { id: 'meet', name: 'Video meetings', url: 'https://meet.varo.edu/', level: 'pane' },
    ],
  },
};

export function instituteSystems(institution: string | undefined, units: string[]): CampusLink[] {
  return (CAMPUS_LINKS[institution ?? '']?.links ?? []).filter((l) => !l.unit || units.includes(l.unit));
}

/** Whether a system opens in the browser rather than in a sealed pane. */
export function opensOutside(link: CampusLink, institution: string | undefined): boolean {
  const host = new URL(link.url).hostname;
  return link.level === 'link' || (CAMPUS_LINKS[institution ?? '']?.outside ?? []).includes(host);
}

export interface PersonalLink {
  id: string;
  url: string;
  name: string;
}
export const MAX_LINKS = 20;
export const linksKey = (env: string, user: string) => `kelm-office-links:${env}:${user}`;

export function readLinks(raw: string | null): PersonalLink[] {
  try {
    const v = JSON.parse(raw ?? '[]') as unknown;
    return Array.isArray(v) ? v.filter((l): l is PersonalLink => !!l && typeof l.id === 'string' && typeof l.url === 'string' && typeof l.name === 'string').slice(0, MAX_LINKS) : [];
  } catch {
    return [];
  }
}

/** The list with a new link, or the reason it cannot be added (a catalogue key). */
export function addLink(links: PersonalLink[], name: string, url: string): PersonalLink[] | { problem: string } {
  if (links.length >= MAX_LINKS) return { problem: 'ofc.in.full' };
  const n = name.trim();
  if (!n || n.length > 60) return { problem: 'ofc.in.nameNeeded' };
  const href = readLink(url);
  if (!href) return { problem: 'ofc.in.notLink' };
  let k = 1;
  while (links.some((l) => l.id === `mine-${k}`)) k++;
  return [...links, { id: `mine-${k}`, url: href, name: n }];
}

// --- the project's tables as edited ---

export interface ProjectTables {
  budget: { head: string; sanctioned: string; spent: string; committed: string }[];
  reports: { id: string; title: string; due: string; done: boolean }[];
  people: { id: string; name: string; role: string; ends: string }[];
}

/**
 * The tables as sent: rows whose first field is empty are dropped, amounts read with their grouping commas, days
 * empty or real days, and fields cut to their limits; or the message key of the first thing that is not right.
 */
export function readTables(t: ProjectTables): { budget: ({ head: string } & Budget)[]; reports: { id: string; title: string; due: string | null; done: boolean }[]; people: { id: string; name: string; role: string; ends: string | null }[] } | { problem: string } {
  const budget = [];
  for (const row of t.budget.filter((r) => r.head.trim())) {
    const [sanctioned, spent, committed] = [row.sanctioned, row.spent, row.committed].map(readAmount);
    if (sanctioned === null || spent === null || committed === null) return { problem: 'ofc.pj.amount' };
    budget.push({ head: row.head.trim().slice(0, 80), sanctioned: sanctioned as number, spent: spent as number, committed: committed as number });
  }
  const dayOk = (d: string) => !d || isDay(d);
  const reports = t.reports.filter((r) => r.title.trim());
  const people = t.people.filter((r) => r.name.trim());
  if (!reports.every((r) => dayOk(r.due)) || !people.every((p) => dayOk(p.ends))) return { problem: 'ofc.pj.dates' };
  return {
    budget,
    reports: reports.map((r) => ({ id: r.id, title: r.title.trim().slice(0, 160), due: r.due || null, done: r.done })),
    people: people.map((p) => ({ id: p.id, name: p.name.trim().slice(0, 120), role: p.role.trim().slice(0, 60), ends: p.ends || null })),
  };
}
