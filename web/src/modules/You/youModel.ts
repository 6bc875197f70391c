// The You page's state as plain data: which sub-page a view draws, what the page itself offers the person, the notes
// and lines its settings show, and the changes of the error list and the bug report. The screens (YouHome.tsx,
// SettingsPages.tsx, HelpPages.tsx) draw it.
import type { ErrorEntry } from '../../boot/reporter';
import type { LowChoice } from './rules';

/** The sub-pages the You page draws; every other page asked for is the page itself. */
export const YOU_PAGES = ['display', 'studio', 'computer', 'servers', 'errors', 'keys', 'about', 'report', 'mydata', 'consents', 'notices'] as const;
export type YouSubPage = (typeof YOU_PAGES)[number] | 'you';

export interface YouAt {
  signedIn: boolean;
  /** Whether this studio offers its own servers page. */
  serversOn: boolean;
}

/** The sub-page drawn for `page`: an unknown one, or one the person cannot open now, is the You page itself. */
export function shownPage(page: string, at: YouAt): YouSubPage {
  const known = (YOU_PAGES as readonly string[]).includes(page) ? (page as YouSubPage) : 'you';
  if (known === 'servers' && !at.serversOn) return 'you';
  if ((known === 'mydata' || known === 'consents') && !at.signedIn) return 'you';
  return known;
}

export interface HomeFacts {
  signedIn: boolean;
  /** The /v1/me answer has come. */
  me: boolean;
  staff: boolean;
  /** The role being viewed as, when the person is looking as someone else. */
  viewAs: string | null;
  /** The person's record allows viewing as another role. */
  viewAsAllowed: boolean;
  canTeach: boolean;
  office: boolean;
  /** The environment names an account tool. */
  account: boolean;
  /** The person has a consent record (null: none is kept for them). */
  consent: boolean;
  serversOn: boolean;
  beta: boolean;
}

/** What the You page itself shows: each member is one card, choice, group or row. */
export interface HomeShown {
  who: boolean;
  viewAs: boolean;
  mode: boolean;
  accountGroup: boolean;
  accountButton: boolean;
  signups: boolean;
  team: boolean;
  servers: boolean;
  dataGroup: boolean;
  consents: boolean;
  report: boolean;
  signOut: boolean;
}

export function homeShown(f: HomeFacts): HomeShown {
  const inn = f.signedIn;
  return {
    who: inn && f.me,
    viewAs: inn,
    mode: inn && (f.canTeach || f.office),
    accountGroup: inn,
    accountButton: inn && f.account,
    signups: inn && f.staff && !f.viewAs,
    team: inn && f.viewAsAllowed && !f.viewAs,
    servers: f.serversOn,
    dataGroup: inn,
    consents: inn && f.consent,
    report: inn && f.beta,
    signOut: inn,
  };
}

/** The sidebar's mode from a "kelm-side-mode" event's detail. */
export function sideFrom(detail: unknown): 'full' | 'hidden' {
  return detail === 'hidden' ? 'hidden' : 'full';
}

type Words = (key: string, params?: Record<string, string | number>) => string;

export interface Machine {
  memory?: number;
  cores?: number;
}

/** The low-spec row's note: on Auto why it is on or off for this machine, otherwise what the choice does. */
export function lowSpecNote(choice: LowChoice, on: boolean, m: Machine, autoOn: boolean, t: Words): string {
  if (choice !== 'auto') return t(on ? 'low.noteOn' : 'low.noteOff');
  const machineText = m.memory !== undefined ? t('low.machine', { gb: m.memory, cores: m.cores ?? '?' }) : '';
  return [t(autoOn ? 'low.autoOn' : 'low.autoOff'), machineText].filter(Boolean).join(' ');
}

export interface Details {
  version: string;
  envName: string;
  lang: string;
  lowSpec: boolean;
  userAgent: string;
}

/** The computer's details the person copies for a helper. */
export function detailsText(d: Details, t: Words): string {
  return [
    `Kelm Studio ${d.version}`,
    `${t('set.platform')}: ${d.envName}`,
    `${t('set.language')}: ${d.lang}`,
    `${t('low.label')}: ${d.lowSpec ? 'on' : 'off'}`,
    d.userAgent,
  ].join('\n');
}

export interface SaidLine {
  ok: boolean;
  text: string;
}

/** The error list: not read yet (null), then its entries, and what the last clearing said. */
export interface ErrorsState {
  entries: ErrorEntry[] | null;
  status: SaidLine | null;
}

export type ErrorsAction = { kind: 'read'; entries: ErrorEntry[] } | { kind: 'cleared'; text: string } | { kind: 'failed'; text: string };

export const ERRORS_START: ErrorsState = { entries: null, status: null };

export function errorsReducer(s: ErrorsState, a: ErrorsAction): ErrorsState {
  switch (a.kind) {
    case 'read':
      return { ...s, entries: a.entries };
    case 'cleared':
      return { entries: [], status: { ok: true, text: a.text } };
    case 'failed':
      // The list stays as it was: nothing was cleared.
      return { ...s, status: { ok: false, text: a.text } };
  }
}

/** The bug report page: the error entries it may attach, whether to, what copying said, and the receipt line. */
export interface ReportState {
  entries: ErrorEntry[];
  attach: boolean;
  said: SaidLine | null;
  receipt: string;
}

export type ReportAction =
  | { kind: 'read'; entries: ErrorEntry[] }
  | { kind: 'attach'; on: boolean }
  | { kind: 'copied'; ok: boolean; text: string }
  | { kind: 'receipt'; text: string };

export const REPORT_START: ReportState = { entries: [], attach: true, said: null, receipt: '' };

/** The most entries a report carries. */
export const REPORT_ENTRIES = 20;

/** The entries the report copies before its form opens; none when there are none or the person said not to. */
export function reportEntries(s: ReportState): ErrorEntry[] {
  return s.attach ? s.entries.slice(0, REPORT_ENTRIES) : [];
}

export function reportReducer(s: ReportState, a: ReportAction): ReportState {
  switch (a.kind) {
    case 'read':
      return { ...s, entries: a.entries };
    case 'attach':
      return { ...s, attach: a.on };
    case 'copied':
      return { ...s, said: { ok: a.ok, text: a.text } };
    case 'receipt':
      return { ...s, receipt: a.text };
  }
}
