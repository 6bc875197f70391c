// New accounts and recognised schools: the review answer, who may open the page (asked once per page life and
// dropped at sign-out), and the add-school form as it is sent.
import { api } from '../../../frame/apiCore';
import { studioStore } from '../../../frame/kit3';

export const GROUPS = ['vorra-guests', 'vorra-alumni', 'vorra-experts', 'vorra-students'] as const;
export const DEFAULT_GROUP = 'vorra-guests';

export interface Application {
  id: string;
  name: string;
  email: string;
  institution?: string;
  asked?: string;
  state: 'waiting' | 'invited' | 'approved' | 'made' | 'declined' | 'lapsed';
  group?: string;
  reason?: string;
  note?: string;
}

export interface NewJoining {
  id: string;
  name: string;
  email: string;
  role: string;
  unit: string;
  state: 'open' | 'approved' | 'declined' | 'lapsed' | 'withdrawn';
  asked?: string;
  mayAnswer?: boolean;
}

export interface School {
  name: string;
  domains: { domain: string; subdomains?: boolean }[];
  units: { short?: string; name: string }[];
}

export interface Review {
  may: { applications: boolean; joining: boolean; schools: boolean; addSchool: boolean };
  applications: Application[];
  groups: string[];
  joining: NewJoining[];
  schools: School[];
}

/** Whether the person may open New accounts at all. */
export const mayReview = (r: Review | null): boolean => !!r && (r.may.applications || r.may.joining || r.may.schools);

/** Applications waiting for an answer: the page's needs-you note shows while any wait and the person may answer. */
export const waitingApplications = (r: Review | null): number => (r?.may.applications ? r.applications.filter((a) => a.state === 'waiting').length : 0);

// --- the review, asked once per page life ---

let review: Review | null = null;
let asked: Promise<Review | null> | null = null;

const list = <T>(v: unknown): T[] => (Array.isArray(v) ? (v.filter((x) => x && typeof x === 'object') as T[]) : []);

/** The review answer as the page uses it; an answer without its rights grants none, and lists it lacks are empty. */
export function readReview(raw: unknown): Review | null {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  const may = r.may && typeof r.may === 'object' ? (r.may as Record<string, unknown>) : {};
  return {
    may: { applications: may.applications === true, joining: may.joining === true, schools: may.schools === true, addSchool: may.addSchool === true },
    applications: list<Application>(r.applications),
    groups: Array.isArray(r.groups) ? r.groups.filter((g): g is string => typeof g === 'string') : [],
    joining: list<NewJoining>(r.joining),
    schools: list<School>(r.schools),
  };
}

/** The review answer, asked once; a failed call means no access. */
export function signupReview(): Promise<Review | null> {
  asked ??= api<unknown>('/v1/signup/review').then(
    (r) => (review = readReview(r)),
    () => (review = null),
  );
  return asked;
}

export const knownReview = (): Review | null => review;

export function resetSignupReview(): void {
  review = null;
  asked = null;
}

studioStore.subscribe(() => {
  if (!studioStore.get().signedIn && asked) resetSignupReview();
});

// --- schools ---

export interface SchoolForm {
  name: string;
  short: string;
  slug: string;
  domain: string;
  subdomains: boolean;
  unitName: string;
  unitSlug: string;
}

export const emptySchoolForm = (): SchoolForm => ({ name: '', short: '', slug: '', domain: '', subdomains: true, unitName: '', unitSlug: '' });

/** The domain as sent: trimmed, lower-cased, without a leading @. */
export const schoolDomain = (typed: string): string => typed.trim().toLowerCase().replace(/^@+/, '');

/** Add is offered once the domain and the short id are typed. */
export const mayAddSchool = (f: SchoolForm): boolean => schoolDomain(f.domain) !== '' && f.slug.trim() !== '';

/** The form as sent; empty unit fields are left out. */
export function schoolBody(f: SchoolForm): Record<string, unknown> {
  const body: Record<string, unknown> = {
    name: f.name.trim().slice(0, 160),
    short: f.short.trim().slice(0, 40),
    slug: f.slug.trim().toLowerCase().slice(0, 40),
    domain: schoolDomain(f.domain).slice(0, 120),
    subdomains: f.subdomains,
  };
  const unitName = f.unitName.trim().slice(0, 160);
  const unitSlug = f.unitSlug.trim().toLowerCase().slice(0, 40);
  if (unitName) body.unitName = unitName;
  if (unitSlug) body.unitSlug = unitSlug;
  return body;
}

/** How a school's domain reads: with or without its subdomains. */
export const domainLine = (d: { domain: string; subdomains?: boolean }): { key: string; d: string } => ({ key: d.subdomains ? 'su.s.withSub' : 'su.s.only', d: d.domain });

/** The address of the account application page on the lessons service. */
export const joinAddress = (lessonsHome: string): string => `${lessonsHome.replace(/\/$/, '')}/kelm-api/join`;
