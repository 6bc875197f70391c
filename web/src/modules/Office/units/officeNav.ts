// The Office's navigation: the person record read defensively, each Office unit's access (timetable pages, agency,
// My timetable), the places and tabs the sidebar offers for the chosen unit, where each leads, and whether a route
// is the person's to open.
import { arr, obj, str, unitOfficeRoles, unitPlaces } from '../model';
import { officeUnits, pageIdOf, personPages, shownPlaces, unitName, type Membership, type Unit, type UnitRole, type UnitsMe } from './units';

const texts = (v: unknown): string[] => arr(v).filter((x): x is string => typeof x === 'string');
const ROLES: readonly string[] = ['student', 'faculty', 'staff', 'office', 'head'];

function readUnit(v: unknown, known: Unit[]): Unit | null {
  if (typeof v === 'string') return known.find((u) => u.slug === v) ?? { slug: v, name: v };
  const u = obj(v);
  if (!u || !str(u.slug)) return null;
  const domains = Array.isArray(u.domains)
    ? arr(u.domains).map((d) => (typeof d === 'string' ? { domain: d } : { domain: str(obj(d)?.domain), subdomains: obj(d)?.subdomains === true })).filter((d) => d.domain)
    : str(u.domain)
      ? [{ domain: str(u.domain) }]
      : undefined;
  const inst = obj(u.institution);
  const words = obj(u.words) as Record<string, string> | null;
  return {
    slug: str(u.slug),
    name: str(u.name) || str(u.slug),
    ...(str(u.short) ? { short: str(u.short) } : {}),
    ...(str(u.kind) ? { kind: str(u.kind) as Unit['kind'] } : {}),
    ...(inst ? { institution: { slug: str(inst.slug), name: str(inst.name) } } : {}),
    ...(domains ? { domains } : {}),
    ...(words ? { words } : str(u.headTitle) ? { words: { head: str(u.headTitle) } } : {}),
  };
}

/**
 * The person record as the screens use it. Answers are read defensively: a membership may name its unit by slug
 * (looked up among the linked units), a unit may give one `domain`, a kept address may come as `keptAddress`, and a
 * record without `on` counts as on.
 */
export function readUnitsMe(raw: unknown): UnitsMe | null {
  const a = obj(raw);
  if (!a) return null;
  const units = arr(a.units).map((u) => readUnit(u, [])).filter((u): u is Unit => !!u);
  const memberships: Membership[] = [];
  for (const m of arr(a.memberships)) {
    const r = obj(m);
    const unit = readUnit(r?.unit, units);
    if (!r || !unit || !ROLES.includes(str(r.role))) continue;
    const kept = obj(r.address) ?? obj(r.keptAddress);
    memberships.push({
      unit,
      role: str(r.role) as UnitRole,
      state: (['active', 'paused', 'ended'].includes(str(r.state)) ? str(r.state) : 'active') as Membership['state'],
      home: r.home === true,
      address: kept ? { email: str(kept.email), waiting: kept.waiting === true } : null,
      paused: typeof r.paused === 'string' ? r.paused : null,
      graceUntil: typeof r.graceUntil === 'string' ? r.graceUntil : null,
      ...(str(r.since) ? { since: str(r.since) } : {}),
    } as Membership);
  }
  return {
    ...(a as object),
    on: a.on !== false && !a.off,
    memberships,
    units,
    addresses: arr(a.addresses).map((x) => ({ domain: str(obj(x)?.domain), institution: str(obj(x)?.institution) })),
  } as UnitsMe;
}

export interface OfficeAccess {
  slug: string;
  role: UnitRole;
  /** Timetable pages allowed in the unit. */
  pages: string[];
  agency: boolean;
  myTimetable: boolean;
}

/** The timetable pages from the timetable service's answer about the person (null when it could not be read). */
export function timetablePages(role: UnitRole, answer: unknown): { pages: string[]; myTimetable: boolean } {
  const a = obj(answer);
  if (!a) return { pages: [], myTimetable: role === 'faculty' || role === 'head' };
  if (a.off === true) return { pages: role === 'head' || role === 'office' ? ['tt-setup'] : [], myTimetable: false };
  const roles = unitOfficeRoles({ roles: texts(a.roles) }, role);
  const can = obj(a.can) ?? {};
  const juries = obj(a.juries);
  const seat = juries?.juror === true || juries?.guide === true;
  const pages = unitPlaces(roles, { off: false, can: (c) => can[c] === true, seat, lanes: texts(a.lanes) });
  return { pages, myTimetable: role === 'head' || role === 'faculty' || texts(a.roles).includes('faculty') };
}

/** The agency place is there when the unit's answer is on, names a role and offers the chart. */
export function agencyGranted(answer: unknown): boolean {
  const a = obj(answer);
  return !!a && a.on === true && !!str(a.role) && texts(a.tabs).includes('chart');
}

/** The role the person holds in an Office unit (the active working membership). */
export function roleIn(me: UnitsMe | null, slug: string): UnitRole | null {
  const m = (me?.memberships ?? []).filter((x) => x.state === 'active' && x.unit.slug === slug);
  const rank: UnitRole[] = ['head', 'office', 'faculty', 'staff'];
  return rank.find((r) => m.some((x) => x.role === r)) ?? null;
}

/** The unit a route shows: the route's unit when it is an Office unit, else the first; null without Office units. */
export function chosenUnit(me: UnitsMe | null, route: string | undefined): Unit | null {
  const list = officeUnits(me);
  return list.find((u) => u.slug === route) ?? list[0] ?? null;
}

const TIMETABLE_PAGE = /^(tt-|my-timetable$)/;

/** Whether a page id of a unit is drawn by the Office's timetable page rather than the unit places. */
export const isTimetablePage = (page: string): boolean => TIMETABLE_PAGE.test(page);

/** Where a page id of a unit leads: the timetable pages to the Office page, the rest to the unit places. */
export function pageView(page: string, unit: Unit, role: UnitRole | null): Record<string, unknown> {
  if (TIMETABLE_PAGE.test(page)) return { kind: 'office', place: page, unit: unit.slug, short: unitName(unit), ...(role ? { unitRole: role } : {}) };
  return { kind: 'officeunits', place: page, unit: unit.slug };
}

export interface MenuPlace {
  place: string;
  tabs: { tab: string; page: string }[];
  /** The page the place itself opens: its own, else its first tab's. */
  page: string;
}

/** The sidebar's places for a unit, with the page each opens; the setup tabs apart. */
export function officeMenu(access: OfficeAccess | null): { places: MenuPlace[]; setup: { tab: string; page: string }[] } {
  if (!access) return { places: [], setup: [] };
  const ids = personPages({ role: access.role, pages: access.pages, agency: access.agency, myTimetable: access.myTimetable });
  const shown = shownPlaces(ids);
  const tab = (place: string) => (t: string) => ({ tab: t, page: pageIdOf(place, t) ?? '' });
  const places = shown.places.map(({ place, tabs }) => {
    const list = tabs.map(tab(place));
    return { place, tabs: list, page: (ids.has(pageIdOf(place) ?? '') ? pageIdOf(place) : list[0]?.page) ?? '' };
  });
  return { places, setup: shown.setup.map(tab('setup')) };
}

/** Whether a route's unit and page are the person's: an Office unit, and a page of that unit's places. */
export function routeAllowed(me: UnitsMe | null, access: OfficeAccess | null, unit: string, page: string): boolean {
  if (!officeUnits(me).some((u) => u.slug === unit) || !access || access.slug !== unit) return false;
  const menu = officeMenu(access);
  return [...menu.places.flatMap((p) => [p.page, ...p.tabs.map((t) => t.page)]), ...menu.setup.map((t) => t.page)].includes(page);
}
