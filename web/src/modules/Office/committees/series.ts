// Meeting series without a page: the committees answer as this screen reads it, a series' row in words, the series
// dialog's starting form, its number fields and the fields it sends.
import { translate, translateCount } from '../../../i18n/lang';
import { arr, obj, officeCall, seg, str, type Json } from '../model';

export const KINDS = ['dfm', 'discipline', 'dugc', 'dpgc', 'other'] as const;
export type Kind = (typeof KINDS)[number];
export type Seat = 'none' | 'member' | 'chair' | 'secretary';

export interface Series {
  id: string;
  kind: Kind;
  name: string;
  short: string;
  programme: string;
  members: string;
  count: number;
  chairRule: string;
  chairs: string[];
  secretaryRule: string;
  secretaries: string[];
  numbering: string;
  nextOwn: number | null;
  notice: number;
  cutoff: number;
  fix: number;
  ai: boolean;
  state: string;
  seats: { pid: string; seat: Seat }[];
}

export interface Committees {
  edit: boolean;
  series: Series[];
  nextNo: number | null;
  kinds: Kind[];
  programmes: string[];
  people: { pid: string; name: string }[];
}

const kindOf = (v: unknown): Kind => (KINDS as readonly string[]).includes(str(v)) ? (str(v) as Kind) : 'other';
const numOr = (v: unknown, d: number | null): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : d);
const names = (v: unknown): string[] => arr<unknown>(v).map((x) => (typeof x === 'string' ? x : str(obj(x)?.name))).filter(Boolean);

function readSeries(v: Json): Series {
  return {
    id: String(v.id ?? ''),
    kind: kindOf(v.kind),
    name: str(v.name),
    short: str(v.short),
    programme: str(v.programme),
    members: str(v.members),
    count: numOr(v.count, 0) ?? 0,
    chairRule: str(v.chairRule),
    chairs: names(v.chairs),
    secretaryRule: str(v.secretaryRule),
    secretaries: names(v.secretaries),
    numbering: str(v.numbering),
    nextOwn: numOr(v.nextOwn, null),
    notice: numOr(v.notice, 0) ?? 0,
    cutoff: numOr(v.cutoff, 0) ?? 0,
    fix: numOr(v.fix, 0) ?? 0,
    ai: v.ai === true,
    state: str(v.state),
    seats: arr<Json>(v.seats).map((s) => ({ pid: String(s.pid ?? ''), seat: (['member', 'chair', 'secretary'].includes(str(s.seat)) ? s.seat : 'member') as Seat })),
  };
}

export function readCommittees(a: unknown): Committees {
  const o = obj(a) ?? {};
  const kinds = arr<unknown>(o.kinds).map(String).filter((k): k is Kind => (KINDS as readonly string[]).includes(k));
  return {
    edit: o.edit === true,
    series: arr<Json>(o.series).map(readSeries),
    nextNo: numOr(o.nextNo, null),
    kinds: kinds.length ? kinds : [...KINDS],
    programmes: arr<unknown>(o.programmes).map(String),
    people: arr<Json>(o.people).map((p) => ({ pid: String(p.pid ?? ''), name: str(p.name) })),
  };
}

// The committees' calls; the meetings client carries the same four, this screen keeps its own reader of them.
export const committeeCalls = {
  committees: () => officeCall('GET', '/committees').then(readCommittees),
  seriesAdd: (kind: Kind, fields: Json) => officeCall('POST', '/committees', { kind, ...fields }),
  seriesEdit: (id: string, fields: Json) => officeCall('PUT', `/committees/${seg(id)}`, fields),
  number: (next: number) => officeCall('PUT', '/committees/number', { next }).then((a) => numOr(obj(a)?.nextNo, null)),
};

/** Number fields keep digits only. */
export const digitsOnly = (s: string): string => s.replace(/\D+/g, '');

/** A new series is offered as the faculty meeting until one exists, then as a discipline meeting. */
export const firstKind = (series: Series[], kinds: Kind[]): Kind => {
  const want: Kind = series.some((s) => s.kind === 'dfm') ? 'discipline' : 'dfm';
  return kinds.includes(want) ? want : (kinds[0] ?? want);
};

/** Committees with numbers of their own ask for their next number; so does any series already numbered on its own. */
export const ownNumbers = (kind: Kind, series: Series | null): boolean => kind === 'dugc' || kind === 'dpgc' || series?.numbering === 'own';

export interface SeriesForm {
  kind: Kind;
  name: string;
  short: string;
  programme: string;
  nextOwn: string;
  notice: string;
  cutoff: string;
  fix: string;
  seats: Record<string, Seat>;
}

export function startForm(series: Series | null, all: Series[], kinds: Kind[]): SeriesForm {
  if (!series) return { kind: firstKind(all, kinds), name: '', short: '', programme: '', nextOwn: '', notice: '3', cutoff: '2', fix: '7', seats: {} };
  return {
    kind: series.kind,
    name: series.name,
    short: series.short,
    programme: series.programme,
    nextOwn: series.nextOwn === null ? '' : String(series.nextOwn),
    notice: String(series.notice),
    cutoff: String(series.cutoff),
    fix: String(series.fix),
    seats: Object.fromEntries(series.seats.map((s) => [s.pid, s.seat])),
  };
}

export const formSavable = (f: SeriesForm): boolean => f.name.trim() !== '' && f.short.trim() !== '';

/** The fields sent for a series: empty day counts go as 0, an empty or zero next number as null. */
export function seriesFields(f: SeriesForm, series: Series | null): Json {
  const n = (s: string) => Number(digitsOnly(s)) || 0;
  const out: Json = {
    name: f.name.trim(),
    short: f.short.trim(),
    programme: f.programme.trim(),
    notice: n(f.notice),
    cutoff: n(f.cutoff),
    fix: n(f.fix),
    seats: f.kind === 'dfm' ? [] : Object.entries(f.seats).filter(([, seat]) => seat !== 'none').map(([pid, seat]) => ({ pid, seat })),
  };
  if (ownNumbers(f.kind, series)) {
    out.numbering = 'own';
    out.nextOwn = n(f.nextOwn) || null;
  }
  return out;
}

/** A series' second line: members, chair, keeper of the minutes, numbering and days. */
export function seriesLine(s: Series): string {
  const chair = s.chairRule === 'head' ? translate('tt.m.cm.theHead') : s.chairs.length ? s.chairs.join(', ') : '—';
  const sec =
    s.secretaryRule === 'office'
      ? translate('tt.m.cm.theOffice')
      : s.secretaryRule === 'chair'
        ? translate('tt.m.cm.theChair')
        : s.secretaries.length
          ? s.secretaries.join(', ')
          : '—';
  return [
    translateCount(s.members === 'all-faculty' ? 'tt.m.cm.allFaculty' : 'tt.m.cm.named', s.count, { n: s.count }),
    translate('tt.m.cm.chair', { who: chair }),
    translate('tt.m.cm.sec', { who: sec }),
    s.numbering === 'own' ? translate('tt.m.cm.own', { n: s.nextOwn ?? '—' }) : translate('tt.m.cm.tavrel'),
    translate('tt.m.cm.days', { notice: s.notice, cut: s.cutoff, fix: s.fix }),
  ].join(' · ');
}

/** The decisions on new courses belong to the undergraduate and post-graduate committees. */
export const decidesNewCourses = (s: Series): boolean => s.kind === 'dugc' || s.kind === 'dpgc';
