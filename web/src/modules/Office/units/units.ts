// The units model as the Office screens receive it: memberships, roles, the sets derived from them, the places and
// tabs a person sees, and the page's rules for addresses, pasted lists, links and server refusals.
import { toApiError } from '../../../frame/apiCore';

export type UnitKind = 'school' | 'department' | 'centre' | 'lab' | 'programme-office';
export type UnitRole = 'student' | 'faculty' | 'staff' | 'office' | 'head';

export interface Unit {
  slug: string;
  name: string;
  short?: string;
  kind?: UnitKind;
  institution?: { slug?: string; name: string };
  /** Present only on a full unit record. */
  domains?: { domain: string; subdomains?: boolean }[];
  words?: Record<string, string>;
}

export interface Membership {
  unit: Unit;
  role: UnitRole;
  state: 'active' | 'paused' | 'ended';
  home?: boolean;
  address?: { email?: string; waiting?: boolean } | null;
  paused?: string | null;
  graceUntil?: string | null;
}

export interface UnitsMe {
  on: boolean;
  memberships: Membership[];
  units: Unit[];
  addresses: { domain?: string; institution?: string }[];
}

export const WORKING_ROLES: readonly UnitRole[] = ['faculty', 'staff', 'office', 'head'];
export const ASK_ROLES: readonly UnitRole[] = ['student', 'faculty', 'staff'];
export const INVITE_ROLES: readonly UnitRole[] = ['student', 'faculty', 'staff', 'office'];
export const HEAD_TITLES = ['Head', 'HoD', 'Dean', 'Chair', 'Convener', 'Principal'] as const;
const HEAD_TITLES_HI: Record<string, string> = { Head: 'प्रमुख', HoD: 'विभागाध्यक्ष', Dean: 'डीन', Chair: 'अध्यक्ष', Convener: 'संयोजक', Principal: 'प्राचार्य' };

export const unitName = (u: Pick<Unit, 'short' | 'name'>): string => u.short || u.name;
export const headTitle = (title: string, language: string): string => (language === 'hi' ? (HEAD_TITLES_HI[title] ?? title) : title);

const isWorking = (r: string) => (WORKING_ROLES as readonly string[]).includes(r);
const active = (me: UnitsMe | null) => (me?.memberships ?? []).filter((m) => m.state === 'active');

export function officeAvailable(me: UnitsMe | null): boolean {
  return !!me?.on && active(me).some((m) => isWorking(m.role));
}

/** Units whose Office the person works in: full units of active working memberships, home first, then head or office units. */
export function officeUnits(me: UnitsMe | null): Unit[] {
  const working = active(me).filter((m) => isWorking(m.role) && Array.isArray(m.unit.domains));
  const ordered = [...working.filter((m) => m.home), ...working.filter((m) => !m.home), ...working.filter((m) => m.role === 'head' || m.role === 'office')];
  const seen = new Set<string>();
  return ordered.map((m) => m.unit).filter((u) => !seen.has(u.slug) && !!seen.add(u.slug));
}

export const needsAddress = (me: UnitsMe | null): Membership[] =>
  (me?.memberships ?? []).filter((m) => isWorking(m.role) && (m.state === 'active' || m.state === 'paused') && m.address == null);
export const toRecheck = (me: UnitsMe | null): Membership[] => (me?.memberships ?? []).filter((m) => m.paused === 'recheck' || !!m.address?.waiting);
export const inGrace = (me: UnitsMe | null): Membership[] => (me?.memberships ?? []).filter((m) => m.state === 'ended' && !!m.graceUntil);

export function homeMembership(me: UnitsMe | null): Membership | null {
  const a = active(me);
  return a.find((m) => m.home) ?? a[0] ?? null;
}

export function institutionOf(me: UnitsMe | null): { slug?: string; name: string } | null {
  const home = homeMembership(me);
  if (home?.unit.institution) return home.unit.institution;
  if (me?.units[0]?.institution) return me.units[0].institution;
  const name = me?.addresses[0]?.institution;
  return name ? { name } : null;
}

// --- places and tabs ---

export const PLACES: readonly [string, string[]][] = [
  ['today', ['timetable']],
  ['agency', ['chart', 'board']],
  ['batch', ['term', 'juries']],
  ['timetable', ['lists', 'board', 'batch', 'juries', 'whatif', 'review']],
  ['calendar', ['deadlines', 'term', 'rounds', 'published', 'meetings', 'juries']],
  ['rooms', ['book', 'unit']],
  ['load', ['allotment', 'running', 'loads', 'visit', 'catalogue']],
  ['people', ['members', 'roles', 'records', 'handovers', 'committees']],
  ['projects', []],
  ['rules', ['library', 'institute']],
  ['setup', ['names', 'school']],
];

/** The page id of a place (tab empty) or of a place's tab. */
const PAGE_IDS: Record<string, string> = {
  today: 'today', 'today/timetable': 'tt-today', agency: 'agency', 'agency/chart': 'agency', 'agency/board': 'agency',
  'batch/term': 'tt-batch', 'batch/juries': 'tt-juries',
  'timetable/lists': 'tt-lists', 'timetable/board': 'tt-board', 'timetable/batch': 'tt-batch', 'timetable/juries': 'tt-juries', 'timetable/whatif': 'tt-whatif', 'timetable/review': 'tt-review',
  'calendar/deadlines': 'deadlines', 'calendar/term': 'tt-calendar', 'calendar/rounds': 'tt-rounds', 'calendar/published': 'my-timetable', 'calendar/meetings': 'tt-meetings', 'calendar/juries': 'tt-jury',
  rooms: 'rooms', 'rooms/book': 'rooms', 'rooms/unit': 'places',
  'load/allotment': 'tt-allot', 'load/running': 'tt-running', 'load/loads': 'tt-loads', 'load/visit': 'tt-visit', 'load/catalogue': 'tt-catalogue',
  'people/members': 'joining', 'people/roles': 'tt-people', 'people/records': 'tt-records', 'people/handovers': 'handovers', 'people/committees': 'tt-committees',
  projects: 'projects', 'rules/library': 'rules', 'rules/institute': 'institute', 'setup/names': 'names', 'setup/school': 'tt-setup',
};

export function pageIdOf(place: string, tab = ''): string | null {
  return PAGE_IDS[tab ? `${place}/${tab}` : place] ?? null;
}

export interface UnitAccess {
  role: UnitRole;
  /** Timetable pages allowed in the unit. */
  pages: string[];
  agency?: boolean;
  myTimetable?: boolean;
}

/** The person's page ids in one Office unit. */
export function personPages(a: UnitAccess): Set<string> {
  const ids = ['today', 'deadlines', 'rooms', 'projects', 'rules', 'institute', ...a.pages];
  if (a.role === 'head' || a.role === 'office') ids.push('joining', 'places', 'handovers', 'names');
  if (a.agency) ids.push('agency');
  if (a.myTimetable) ids.push('my-timetable');
  return new Set(ids);
}

/** The places shown for a unit, each with its shown tabs, in menu order; the setup place is offered apart. */
export function shownPlaces(ids: Set<string>): { places: { place: string; tabs: string[] }[]; setup: string[] } {
  let places = PLACES.map(([place, tabs]) => {
    let shown = tabs.filter((t) => ids.has(pageIdOf(place, t) ?? ''));
    if (place === 'calendar' && shown.includes('term')) shown = shown.filter((t) => t !== 'published');
    const own = pageIdOf(place);
    return { place, tabs: shown, on: shown.length > 0 || (own !== null && ids.has(own)) };
  }).filter((p) => p.on);
  const has = (name: string) => places.some((p) => p.place === name);
  const people = places.find((p) => p.place === 'people');
  if (has('batch') && people && people.tabs.length === 1 && people.tabs[0] === 'roles') places = places.filter((p) => p !== people);
  const counted = places.filter((p) => p.place !== 'agency').length;
  if (counted > 8 && has('batch')) places = places.filter((p) => p.place !== 'batch');
  else places = places.map((p) => (p.place === 'timetable' ? { ...p, tabs: p.tabs.filter((t) => t !== 'batch' && t !== 'juries') } : p));
  const setup = places.find((p) => p.place === 'setup')?.tabs ?? [];
  return { places: places.filter((p) => p.place !== 'setup').map(({ place, tabs }) => ({ place, tabs })), setup };
}

// --- addresses, lists and links ---

const ADDRESS = /^[a-z0-9._%+'-]+@(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\.)+[a-z]{2,24}$/;

/** The address in its kept form, or null when it is not an address. */
export function readAddress(text: string): string | null {
  const a = text.trim().toLowerCase();
  return a.length <= 190 && ADDRESS.test(a) ? a : null;
}

export function domainOfUnit(domain: string, unit: Pick<Unit, 'domains'>): boolean {
  const d = domain.toLowerCase();
  return (unit.domains ?? []).some((x) => d === x.domain.toLowerCase() || (!!x.subdomains && d.endsWith(`.${x.domain.toLowerCase()}`)));
}

export const addressInUnit = (address: string, unit: Pick<Unit, 'domains'>): boolean => domainOfUnit(address.slice(address.lastIndexOf('@') + 1), unit);

/** A pasted list of people: name and address pairs, and the lines without a valid address. */
export function readPeopleList(text: string): { rows: { name: string; email: string }[]; skipped: number } {
  const rows: { name: string; email: string }[] = [];
  let skipped = 0;
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (!line) continue;
    const angled = /^(.*)<([^>]+)>\s*[,;]?\s*$/.exec(line);
    if (angled) {
      const email = readAddress(angled[2] ?? '');
      if (email) {
        rows.push({ name: (angled[1] ?? '').trim().replace(/["',;\s]+$/, '').replace(/^["']+/, ''), email });
        continue;
      }
    }
    const fields = line.split(/[\t,;]/).map((f) => f.trim());
    const at = fields.findIndex((f) => readAddress(f) !== null);
    if (at < 0) {
      skipped++;
      continue;
    }
    rows.push({ email: readAddress(fields[at] ?? '') as string, name: fields.filter((f, i) => i !== at && f).join(' ') });
  }
  return { rows, skipped };
}

/** Addresses in free text, each once, and the count of address-like tokens that are not addresses. */
export function readAddresses(text: string): { emails: string[]; skipped: number } {
  const emails: string[] = [];
  let skipped = 0;
  for (const token of text.split(/[\s,;<>"']+/)) {
    if (!token.includes('@')) continue;
    const a = readAddress(token);
    if (a === null) skipped++;
    else if (!emails.includes(a)) emails.push(a);
  }
  return { emails, skipped };
}

/** A typed link in its kept form, or null. */
export function readLink(text: string): string | null {
  const t = text.trim();
  if (!t) return null;
  try {
    const u = new URL(/^[a-z][a-z0-9+.-]*:/i.test(t) ? t : `https://${t}`);
    if ((u.protocol !== 'http:' && u.protocol !== 'https:') || !u.hostname.includes('.') || u.username || u.password) return null;
    return u.href;
  } catch {
    return null;
  }
}

export function daysBetween(from: string, to: string): number {
  const a = Date.parse(`${from.slice(0, 10)}T00:00:00Z`);
  const b = Date.parse(`${to.slice(0, 10)}T00:00:00Z`);
  if (Number.isNaN(a) || Number.isNaN(b)) return 0;
  return Math.max(0, Math.floor((b - a) / 86_400_000));
}

/** The catalogue key of a server refusal, or null for the general error text. */
export function refusalKey(code: string | undefined | null): string | null {
  if (!code) return null;
  if (code.startsWith('office-agency-')) return `ag.why.${code.slice(14)}`;
  if (code.startsWith('office-')) return `ofc.x.${code.slice(7)}`;
  if (code.startsWith('unit-')) return `ofc.e.${code.slice(5)}`;
  if (code.startsWith('room-')) return `rms.x.${code.slice(5)}`;
  return null;
}

export const refusalCode = (error: unknown): string | null => toApiError(error).code ?? null;

/** What stops an invitation before it is sent, as a catalogue key with its values, or null. */
export function invitationProblem(
  i: { email: string; name: string; role: string },
  unit: Pick<Unit, 'domains'>,
  inviter: UnitRole,
): { key: string; values?: Record<string, string> } | null {
  const email = readAddress(i.email);
  if (email === null) return { key: 'ofc.e.not-address' };
  if (!addressInUnit(email, unit)) return { key: 'ofc.v.onlyDomains', values: { domains: (unit.domains ?? []).map((d) => d.domain).join(', ') } };
  const name = i.name.trim();
  if (!name || name.length > 160) return { key: 'ofc.e.name-needed' };
  const allowed: readonly string[] = inviter === 'head' ? INVITE_ROLES : ['student'];
  if (!allowed.includes(i.role)) return { key: 'ofc.e.bad-role' };
  return null;
}
