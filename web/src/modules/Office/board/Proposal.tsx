// The inspector's reading of a proposed change: what moves or changes hands, the checks it adds or settles, and the
// calendar it now crosses.
import { translate, translateCount } from '../../../i18n/lang';
import { dateRange, dateText, isPlaced, type Effect, type Offering, type Op } from '../model';
import type { C } from './useOffice';

const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);

/** The week the "crosses the mid-sem week" line names: the term's first week without studio days, else week 8. */
export function midWeekOf(weeks: { n: number; days: number | null }[]): number {
  return weeks.find((w) => w.days === null)?.n ?? 8;
}

function Weeks({ c, o }: { c: C; o: Offering | undefined }) {
  const s = c.snapshot!;
  if (!o || !isPlaced(o)) return <>{translate('tt.notPlaced')}</>;
  const a = s.data.weekByN.get(o.w!);
  const b = s.data.weekByN.get(o.we!);
  return (
    <>
      {s.w.wks(o.w!, o.we!)}
      {a && b ? ` (${dateRange(a.start, b.end)})` : ''}
    </>
  );
}

/** What the change is, drawn by its kind; nothing for kinds the board proposes elsewhere. */
export function ProposalKind({ c, op, r }: { c: C; op: Op; r: Effect }) {
  const s = c.snapshot!;
  const before = (id: string) => s.model.byId.get(id);
  const after = (id: string) => r.after.byId.get(id);
  const days = (
    <p>
      {translate('tt.pr.studioDays')}: {r.days0} → {r.days1}
    </p>
  );
  switch (op.t) {
    case 'move': {
      const id = str(op.off);
      const o = before(id);
      return (
        <section>
          <h3>{translate('tt.pr.move')}</h3>
          <p>{o ? `${o.code} · ${o.title}` : id}</p>
          <p>
            {translate('tt.pr.from')}: <Weeks c={c} o={o} />
          </p>
          <p>
            {translate('tt.pr.to')}: <Weeks c={c} o={after(id)} />
          </p>
          {days}
        </section>
      );
    }
    case 'exch': {
      const ids = [str(op.a), str(op.b)];
      const groups = [...new Set(ids.flatMap((id) => before(id)?.groups ?? []))].map((g) => s.w.g(g));
      return (
        <section>
          <h3>{translate('tt.pr.exch')}</h3>
          <p>{translate('tt.pr.exchLede', { groups: s.w.and(groups) })}</p>
          {ids.map((id) => (
            <p key={id}>
              {before(id)?.code ?? id}: <Weeks c={c} o={before(id)} /> → <Weeks c={c} o={after(id)} />
            </p>
          ))}
          {days}
        </section>
      );
    }
    case 'swapx': {
      const a = str(op.a);
      const b = str(op.b);
      const sides = [
        { id: str(op.ra), from: a, to: b },
        { id: str(op.rb), from: b, to: a },
      ];
      const week = typeof op.week === 'number' ? op.week : typeof op.w === 'number' ? op.w : null;
      return (
        <section>
          <h3>{translate('tt.pr.swap')}</h3>
          {sides.map((x) =>
            x.id ? (
              <p key={x.id}>
                {before(x.id)?.code ?? x.id} {before(x.id)?.title ?? ''}: {x.from} → {x.to}
              </p>
            ) : null,
          )}
          {week !== null && <p>{translate('tt.pr.swapWeek', { week: s.w.wk(week) })}</p>}
          {sides.some((x) => !x.id) && <p>{translate('tt.pr.oneWay', { who: sides.find((x) => !x.id)!.from })}</p>}
        </section>
      );
    }
    case 'merge': {
      const ids = [str(op.keep), ...texts(op.drop)];
      const offs = ids.map(before).filter((o): o is Offering => !!o);
      const groups = [...new Set(offs.flatMap((o) => o.groups))].map((g) => s.w.g(g));
      const rooms = offs[0]?.venues.length ? offs[0].venues.map(s.w.room).join(', ') : translate('tt.pr.firstRoom');
      return (
        <section>
          <h3>{translate('tt.in.oneClassTitle')}</h3>
          {offs.map((o) => (
            <p key={o.id}>
              {o.code} · {o.groups.map((g) => s.w.g(g)).join(', ')}
            </p>
          ))}
          <p>{translate('tt.pr.mergeLine', { groups: s.w.and(groups), rooms })}</p>
        </section>
      );
    }
    default:
      return null;
  }
}

/** The soft checks a change adds or settles. */
export function ProposalChecks({ c, r }: { c: C; r: Effect }) {
  const s = c.snapshot!;
  const addedSoft = r.added.filter((x) => !x.hard);
  const goneSoft = r.gone.filter((x) => !x.hard);
  return (
    <>
      {addedSoft.length > 0 && (
        <div className="tt-clashcard">
          <b>{translate('tt.bd.k.check')}</b>
          {addedSoft.map((x) => (
            <p key={x.key}>
              {s.w.clash(x)} · {s.w.clashWeeks(x)}
            </p>
          ))}
        </div>
      )}
      {goneSoft.length > 0 && <p>{translateCount('tt.pr.settles', goneSoft.length, { n: goneSoft.length })}</p>}
    </>
  );
}

/** For a move or an exchange: the mid-sem week it enters and the holidays it now crosses. */
export function ProposalCalendar({ c, op, r }: { c: C; op: Op; r: Effect }) {
  const s = c.snapshot!;
  if (op.t !== 'move' && op.t !== 'exch') return null;
  return (
    <section>
      <h3>{translate('tt.p.calendar')}</h3>
      {r.mid && <p>{translate('tt.pr.crossesMid', { week: s.w.wk(midWeekOf(s.data.sheet.weeks)) })}</p>}
      {r.hol.length ? (
        <>
          <p>{translate('tt.pr.holidays')}</p>
          <ul>
            {r.hol.map((h) => (
              <li key={`${h.code}|${h.d}|${h.t}`}>
                {h.t} ({dateText(h.d, true)}
                {op.t === 'exch' ? `, ${h.code}` : ''})
              </li>
            ))}
          </ul>
        </>
      ) : (
        <p>{translate('tt.pr.noHolidays')}</p>
      )}
    </section>
  );
}
