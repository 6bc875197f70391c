// Addresses of the course site that have a view of their own in the studio: address to view, view to address,
// what may open outside, and which return paths a sign-in may continue to.
import type { ViewTo } from './kit3';

export interface SitePage {
  id: string;
  slug?: string;
  token?: string;
  wid?: string;
  from?: string;
  v?: string;
  where?: string;
  what?: string;
  ref?: string;
  mine?: boolean;
  cert?: string;
}

export type SiteRoute =
  | { kind: 'page'; page: SitePage }
  | { kind: 'wire'; slug?: string; thing?: number }
  | { kind: 'you'; page: 'you' | 'consents' | 'mydata' }
  | { kind: 'library'; item?: string }
  | { kind: 'home' };

export const COURSE_SLUG = /^[a-z0-9][a-z0-9-]{0,99}$/;
export const LESSON_SLUG = /^[a-z0-9][a-z0-9-]{0,190}$/;
export const SITE_INVITE = /^[0-9a-f]{48}$/;
const APP_INVITE = /^[A-Za-z0-9_-]{1,80}$/;
const WITNESS = /^w[0-9a-f]{10}$/;
const LIBRARY_ITEM = /^[a-z0-9][a-z0-9.-]{0,99}$/;
const PICTURE_REF = /^[A-Za-z0-9._-]{1,60}\/[a-z0-9][a-z0-9-]{0,99}\/[A-Za-z0-9_-]{1,80}$/;
const CERT = /^[0-9a-f]{1,64}$/;
const FOLIO = /^[A-Za-z0-9]{1,64}$/;
const THING = /^[0-9]{1,13}$/;

function wireThing(segment: string | undefined): number | null {
  if (segment === undefined || !THING.test(segment)) return null;
  const n = Number(segment);
  return n > 0 && n < 1_000_000_000_000 ? n : null;
}

/** The bug-report page record from an address's query. */
export function bugPage(query: URLSearchParams): SitePage {
  const page: SitePage = { id: 'bug', from: query.get('from') === 'website' ? 'website' : 'app' };
  const v = (query.get('v') ?? '').replace(/[^A-Za-z0-9.+-]/g, '').slice(0, 40);
  if (v) page.v = v;
  const where = [...(query.get('where') ?? '').replace(/[^\p{L}\p{N} ._:/#()+-]/gu, '')].slice(0, 200).join('');
  if (where) page.where = where;
  return page;
}

function reportPage(query: URLSearchParams): SitePage {
  const ref = query.get('id') ?? '';
  if (query.get('what') === 'pin' && PICTURE_REF.test(ref)) return { id: 'report', what: 'pin', ref };
  return { id: 'reports', mine: true };
}

/** The page of an /app/ address, from the segments after "/app/". */
export function appPathPage(segments: string[], query: URLSearchParams): SitePage | null {
  const [first, second] = segments;
  const one = segments.length === 1;
  const two = segments.length === 2;
  if (one) {
    switch (first) {
      case 'catalog':
        return { id: 'catalog' };
      case 'brief-offer':
        return { id: 'offer' };
      case 'brief-offers':
        return { id: 'offers' };
      case 'report-a-bug':
        return bugPage(query);
      case 'bugs':
        return { id: 'bugs' };
      case 'report':
        return reportPage(query);
      case 'reports':
        return query.get('mine') === '1' ? { id: 'reports', mine: true } : { id: 'reports' };
      case 'testers':
        return { id: 'testers' };
    }
    return null;
  }
  if (!two || second === undefined) return null;
  switch (first) {
    case 'invite':
      return APP_INVITE.test(second) ? { id: 'invite', token: second } : null;
    case 'witness':
      return WITNESS.test(second) ? { id: 'witness', wid: second } : null;
    case 'verify':
      return CERT.test(second) ? { id: 'verify', cert: second } : null;
    case 'portfolio':
      return FOLIO.test(second) ? { id: 'folio', token: second } : null;
    case 'shop':
      return COURSE_SLUG.test(second) ? { id: 'shop', slug: second } : null;
    case 'lesson':
      return LESSON_SLUG.test(second) ? { id: 'lesson', slug: second } : null;
  }
  return null;
}

/** The /app/ address written for a page. */
export function pageAppPath(page: SitePage): string {
  const part = (v: string | undefined) => encodeURIComponent(v ?? '');
  switch (page.id) {
    case 'catalog':
      return '/app/catalog/';
    case 'shop':
      return `/app/course/${part(page.slug)}/`;
    case 'lesson':
      return `/app/lesson/${part(page.slug)}/`;
    case 'invite':
      return `/app/invite/${part(page.token)}/`;
    case 'witness':
      return `/app/witness/${part(page.wid)}/`;
    case 'offer':
      return '/app/brief-offer/';
    case 'offers':
      return '/app/brief-offers/';
    case 'bug':
      return '/app/report-a-bug/';
    case 'bugs':
      return '/app/bugs/';
    case 'report':
      return '/app/report/';
    case 'reports':
      return page.mine ? '/app/reports/?mine=1' : '/app/reports/';
    case 'testers':
      return '/app/testers/';
    case 'verify':
      return `/app/verify/${part(page.cert)}/`;
    case 'folio':
      return `/app/portfolio/${part(page.token)}/`;
  }
  return '/app/';
}

function wireRoute(segments: string[]): SiteRoute {
  const [slug, thing] = segments;
  if (slug === undefined || slug === 'lab' || !COURSE_SLUG.test(slug)) return { kind: 'wire' };
  const n = wireThing(thing);
  return n === null ? { kind: 'wire', slug } : { kind: 'wire', slug, thing: n };
}

function parse(address: string, base?: string): URL | null {
  try {
    return base === undefined ? new URL(address) : new URL(address, base);
  } catch {
    return null;
  }
}

function decodedSegments(path: string): string[] | null {
  try {
    return decodeURIComponent(path)
      .split('/')
      .filter((s) => s !== '');
  } catch {
    return null;
  }
}

/** The studio route of an address on the course site, or null. */
export function siteRoute(address: string, siteBase: string): SiteRoute | null {
  const base = parse(siteBase);
  const url = base ? parse(address, base.href) : null;
  if (!base || !url || url.origin !== base.origin) return null;
  const s = decodedSegments(url.pathname);
  if (!s) return null;
  const q = url.searchParams;
  if (s[0] === 'app') {
    const page = appPathPage(s.slice(1), q);
    if (page) return { kind: 'page', page };
    return s[1] === 'inbox' ? wireRoute(s.slice(2)) : null;
  }
  const [a, b, c] = s;
  const n = s.length;
  if (n === 0) {
    const cert = q.get('kelm-verify');
    if (cert !== null && CERT.test(cert)) return { kind: 'page', page: { id: 'verify', cert } };
    const folio = q.get('kelm-portfolio');
    if (folio !== null && FOLIO.test(folio)) return { kind: 'page', page: { id: 'folio', token: folio } };
    return null;
  }
  const page = (p: SitePage): SiteRoute => ({ kind: 'page', page: p });
  if (n === 2 && a === 'lesson' && LESSON_SLUG.test(b!)) return page({ id: 'lesson', slug: b! });
  if (n === 2 && a === 'course' && COURSE_SLUG.test(b!)) return page({ id: 'shop', slug: b! });
  if (n === 1 && a === 'catalog') return page({ id: 'catalog' });
  if (n === 2 && a === 'invite' && SITE_INVITE.test(b!)) return page({ id: 'invite', token: b! });
  if (n === 3 && a === 'proof' && b === 'witness' && WITNESS.test(c!)) return page({ id: 'witness', wid: c! });
  if (n === 1) {
    switch (a) {
      case 'brief-offer':
        return page({ id: 'offer' });
      case 'brief-offers':
        return page({ id: 'offers' });
      case 'report-a-bug':
        return page(bugPage(q));
      case 'bug-reports':
        return page({ id: 'bugs' });
      case 'report':
        return page(reportPage(q));
      case 'reports':
        return page({ id: 'reports' });
      case 'testers':
        return page({ id: 'testers' });
      case 'beta':
        return { kind: 'home' };
    }
  }
  if (a === 'dashboard') return { kind: 'home' };
  if (a === 'you') {
    if (n === 1) return { kind: 'you', page: 'you' };
    if (n === 2 && b === 'consents') return { kind: 'you', page: 'consents' };
    if (n === 2 && b === 'my-data.json') return { kind: 'you', page: 'mydata' };
    return null;
  }
  if (a === 'inbox') return wireRoute(s.slice(1));
  if (a === 'library') {
    if (n === 1) return { kind: 'library' };
    if (n === 2 && LIBRARY_ITEM.test(b!)) return { kind: 'library', item: b! };
  }
  return null;
}

/** The address to open outside the studio: the studio's own query keys go, certificate and portfolio links gain wp=1. */
export function outsideAddress(address: string, base: string): string {
  const url = parse(address, base);
  if (!url) return base;
  for (const k of ['studio', 'stage', 'kelmlang', 'kelm-float']) url.searchParams.delete(k);
  if (url.searchParams.has('kelm-verify') || url.searchParams.has('kelm-portfolio')) url.searchParams.set('wp', '1');
  return url.href;
}

const RETURN_PREFIXES = ['/lti13/link', '/lti13/links', '/lti/launch', '/app/'];

/** The path and query a sign-in may return to, or null. */
export function safeReturnPath(address: string, siteBase: string): string | null {
  if (!address) return null;
  const base = parse(siteBase);
  const url = base ? parse(address, base.href) : null;
  if (!base || !url || url.origin !== base.origin || url.username || url.password) return null;
  // The raw text is checked too: URL parsing folds "/app/../x" away before the path can be seen.
  if (address.includes('..') || url.pathname.includes('..')) return null;
  if (!RETURN_PREFIXES.some((p) => url.pathname.startsWith(p))) return null;
  return url.pathname + url.search;
}

/** An /app/ path of the site (relative, or absolute on the base's origin): its path and query; else null. */
export function appPathOf(address: string, siteBase: string): string | null {
  const base = parse(siteBase);
  if (!base) return null;
  const absolute = parse(address);
  if (absolute && absolute.origin !== base.origin) return null;
  const url = parse(address, base.href);
  if (!url) return null;
  return url.pathname === '/app' || url.pathname.startsWith('/app/') ? url.pathname + url.search : null;
}

/** The site's own address of a page, for pages the server still serves only on the site. */
export function pageSitePath(page: SitePage): string {
  const part = (v: string | undefined) => encodeURIComponent(v ?? '');
  switch (page.id) {
    case 'catalog':
      return '/catalog/';
    case 'shop':
      return `/course/${part(page.slug)}/`;
    case 'lesson':
      return `/lesson/${part(page.slug)}/`;
    case 'invite':
      return `/invite/${part(page.token)}/`;
    case 'witness':
      return `/proof/witness/${part(page.wid)}`;
    case 'offers':
      return '/brief-offers/';
    case 'bug':
      return `/report-a-bug/?from=${part(page.from)}&v=${part(page.v)}&where=${part(page.where)}`;
    case 'bugs':
      return '/bug-reports/';
    case 'report':
      return '/report/?mine=1';
    case 'reports':
      return '/reports/';
    case 'testers':
      return '/testers/';
  }
  return '/';
}


/** The home address of the environment's lessons service, without its trailing "/". */
export function siteBase(state: Record<string, unknown> | null): string {
  const envs = Array.isArray(state?.environments) ? (state.environments as Record<string, unknown>[]) : [];
  const env = envs.find((e) => e && e.id === state?.environment);
  const tools = Array.isArray(env?.tools) ? (env.tools as { id?: unknown; home?: unknown; start?: unknown }[]) : [];
  const lessons = tools.find((t) => t.id === 'lessons');
  const home = typeof lessons?.home === 'string' ? lessons.home : typeof lessons?.start === 'string' ? lessons.start : '';
  return home.replace(/\/+$/, '');
}

/** The studio view of a site route. */
export function routeView(route: SiteRoute): ViewTo {
  switch (route.kind) {
    case 'page':
      return { kind: 'page', page: route.page };
    case 'wire':
      return { kind: 'wire', ...(route.slug ? { slug: route.slug } : {}), ...(route.thing !== undefined ? { thing: route.thing } : {}) };
    case 'you':
      return { kind: 'you', page: route.page };
    case 'library':
      return { kind: 'library', ...(route.item ? { item: route.item } : {}) };
    case 'home':
      return { kind: 'home' };
  }
}

/**
 * The studio view of an address of the course site, when the studio has one: the address's own route, or the page
 * of an /app/ path. Null for any other address, and while the environment has no lessons service.
 */
export function studioViewOf(address: string, base: string): ViewTo | null {
  if (!base) return null;
  const route = siteRoute(address, base);
  if (route) return routeView(route);
  const app = appPathOf(address, base);
  if (!app) return null;
  const url = parse(app, base);
  const segments = url ? decodedSegments(url.pathname) : null;
  const page = url && segments ? appPathPage(segments.slice(1), url.searchParams) : null;
  return page ? { kind: 'page', page } : null;
}

/** A lesson address as the room compares it: no fragment, no query, no trailing slash. */
export function lessonAddress(url: string): string {
  return url.replace(/#.*$/, '').replace(/\?.*$/, '').replace(/\/+$/, '');
}
