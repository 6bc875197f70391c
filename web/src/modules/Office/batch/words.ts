// My batch's readings that need the catalogue: batch descriptions, visiting-day lines and lane rows.
import { translate } from '../../../i18n/lang';
import { arr, obj, str, type Json } from '../model';
import { dayCount, monthName, say, shortDate, spreadRanges, weekRuns, weeksWords, type Week } from './rules';

const DISC: Record<string, string> = {
  industrial: 'tt.ls.disc.industrial',
  communication: 'tt.ls.disc.communication',
  interaction: 'tt.ls.disc.interaction',
  animation: 'tt.ls.disc.animation',
  mobility: 'tt.ls.disc.mobility',
};

/** A batch in words: its year with its kind or discipline. */
export function batchWords(b: Json): string {
  const year = b.year !== undefined && b.year !== null && b.year !== '' ? translate('tt.ls.year', { n: b.year }) : '';
  const kind = str(b.kind);
  if (kind === 'coursework') return translate('tt.ls.coursework');
  if (kind === 'dd') return translate('tt.ls.dd', { year });
  if (kind === 'all') return translate('tt.ls.all', { year });
  if (kind === 'research') return translate('tt.ls.research', { year });
  const disc = DISC[str(b.disc).toLowerCase()];
  return [year, disc ? translate(disc) : ''].filter(Boolean).join(' · ');
}

/** A visiting-day line's description. */
export function visitLineText(l: Json): string {
  const kind = str(l.kind);
  if (kind === 'course') {
    const ws = Array.isArray(l.weeks) && Array.isArray(l.weeks[0]) ? spreadRanges(l.weeks) : arr<number>(l.weeks);
    const parts = [`${[str(l.code), str(l.title)].filter(Boolean).join(' ')}`, ...(ws.length ? [say(weeksWords(ws))] : [])];
    if (l.afterTenure) parts.push(translate('tt.vd.afterTenure'));
    if (l.caseByCase) parts.push(translate('tt.vd.caseByCaseWhy'));
    return parts.join(' · ');
  }
  if (kind === 'panel') return translate(l.counted === false ? 'tt.b.d.panelNot' : 'tt.b.d.panel', { n: l.n ?? 1, s: l.students ?? 0 });
  if (kind === 'correction') {
    const src = str(l.src);
    const what = str(l.code) || translate(src === 'panel' ? 'tt.vd.aPanel' : src === 'coguide' ? 'tt.vd.aCog' : 'tt.vd.aCourse');
    return translate('tt.vd.corr', { month: monthName(str(l.of)), what });
  }
  return translate('tt.b.d.cog', { n: l.students ?? 1 });
}

export const daysWords = (v: unknown): string => say(dayCount(v));

/** The narrow lane's rows: one per piece of each entry, one with "—" for an entry without pieces. */
export function laneRows(lane: Json[], weeks: Week[]): { key: string; entry: Json; when: string; dates: string }[] {
  const out: { key: string; entry: Json; when: string; dates: string }[] = [];
  lane.forEach((e, i) => {
    const pieces = arr<unknown[]>(e.pieces);
    if (!pieces.length) out.push({ key: `${i}`, entry: e, when: '—', dates: translate('tt.b.lane.toPlace') });
    pieces.forEach((p, k) => {
      const a = Number(p[0]);
      const b = Number(p[1] ?? p[0]);
      const from = weeks.find((w) => w.n === a);
      const to = weeks.find((w) => w.n === b);
      out.push({
        key: `${i}.${k}`,
        entry: e,
        when: a === b ? `W${a}` : `W${a}–${b}`,
        dates: from && to ? `${shortDate(from.start)} – ${shortDate(to.end || to.start)}` : translate('tt.b.lane.toPlace'),
      });
    });
  });
  return out;
}

export const barLabel = (e: Json): string => {
  const label = translate('tt.b.lane.bar', { code: str(e.code), title: str(e.title), weeks: weekRuns(spreadRanges(e.pieces)) });
  return e.clash ? `${label}, ${translate('tt.b.lane.clash')}` : label;
};

export const teachersText = (fac: unknown): string => {
  const names = arr<unknown>(fac).map(String).filter(Boolean);
  return names.length ? names.join(', ') : translate('tt.ls.noTeacher');
};

export const clashText = (c: Json): string => {
  if (str(c.text)) return str(c.text);
  const name = (o: Json | null) => str(o?.code) || str(o?.title);
  return `${say(weeksWords(arr<number>(c.ws)))}: ${[name(obj(c.a)), name(obj(c.b))].join(' · ')}`;
};
