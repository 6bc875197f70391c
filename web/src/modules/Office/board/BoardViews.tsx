// The board's other views: the table with its sort, the list and the narrow window's view.
import { useState } from 'react';
import { translate, translateCount } from '../../../i18n/lang';
import { ModeSwitch } from '../../../frame/kit3';
import { dateRange, shortName, type Model } from '../model';
import { isPlaced, isStudio, isVisible, type Offering } from '../model';
import type { C } from './useOffice';

/** The words of a clash's kind. */
export const clashTag: Record<string, string> = {
  teacher: 'tt.bd.k.teacher',
  room: 'tt.bd.k.room',
  group: 'tt.bd.k.group',
  check: 'tt.bd.k.check',
  oneclass: 'tt.bd.k.oneclass',
  away: 'tt.bd.k.away',
  midsem: 'tt.bd.k.midsem',
  pool: 'tt.bd.k.pool',
  basket: 'tt.bd.k.basket',
};

type SortKey = 'code' | 'title' | 'when' | 'teachers' | 'credits' | 'status';

/** Table sort: weekly classes as 99, unplaced as 98; status is 2 for a hard clash plus 1 when changed. */
export function sortValue(o: Offering, key: SortKey, hard: Set<string>, changed: Set<string>): string | number {
  switch (key) {
    case 'code':
      return o.code;
    case 'title':
      return o.title;
    case 'when':
      return o.block === 'weekly_recurring' ? 99 : isPlaced(o) ? o.w! : 98;
    case 'teachers':
      return o.fac.join(', ');
    case 'credits':
      return typeof o.credit?.C === 'number' ? o.credit.C : 0;
    case 'status':
      return (hard.has(o.id) ? 2 : 0) + (changed.has(o.id) ? 1 : 0);
  }
}

export function TableView({ c, lanes }: { c: C; lanes: string[] }) {
  const s = c.snapshot!;
  const [sort, setSort] = useState<{ key: SortKey; desc: boolean }>({ key: 'code', desc: false });
  const hard = new Set(s.model.hard.flatMap((x) => [x.a.off, x.b?.off ?? '']));
  const soft = new Set(s.model.clashes.flatMap((x) => [x.a.off, x.b?.off ?? '']));
  const changed = new Set(s.readOnly ? [] : (s.activeKey === 'B' ? (s.drafts.B ?? []) : s.drafts.A).flatMap((op) => [String(op.off ?? op.keep ?? '')]));
  const rows = s.model.offs
    .filter((o) => isVisible(o) && (o.groups.some((g) => lanes.includes(g)) || o.groups.includes('ALL')))
    .filter((o) => !c.clashOnly || soft.has(o.id));
  rows.sort((a, b) => {
    const x = sortValue(a, sort.key, hard, changed);
    const y = sortValue(b, sort.key, hard, changed);
    const d = typeof x === 'number' && typeof y === 'number' ? x - y : String(x).localeCompare(String(y));
    return sort.desc ? -d : d;
  });
  const exportWhy = c.can('export') === true ? '' : s.w.gate(c.can('export'));
  const th = (key: SortKey, label: string) => (
    <th aria-sort={sort.key === key ? (sort.desc ? 'descending' : 'ascending') : 'none'}>
      <button type="button" className="linkish" onClick={() => setSort(sort.key === key ? { key, desc: !sort.desc } : { key, desc: false })}>
        {label}
      </button>
    </th>
  );
  return (
    <div className="tt-table">
      <p>
        {translate('tt.bd.nOfferings', { n: rows.length })} · {translate('tt.bd.blocksAndWeekly')}{' '}
        <button type="button" className="pane-btn" disabled={!!exportWhy} title={exportWhy} onClick={() => void c.exportCsv(rows, `${(s.me.dept.short || 'office').toLowerCase()}_timetable.csv`)}>
          {translate('tt.bd.exportCsv')}
        </button>
      </p>
      <table>
        <thead>
          <tr>
            {th('code', translate('tt.csv.code'))}
            {th('title', translate('tt.csv.course'))}
            <th>{translate('tt.csv.groups')}</th>
            {th('when', translate('tt.bd.when'))}
            {th('teachers', translate('tt.csv.teachers'))}
            <th>{translate('tt.csv.rooms')}</th>
            {th('credits', translate('tt.csv.credits'))}
            {th('status', translate('tt.bd.status'))}
          </tr>
        </thead>
        <tbody>
          {rows.map((o) => (
            <tr key={o.id}>
              <td>
                <button type="button" className="linkish" onClick={() => c.select(o.id)}>
                  {o.code}
                </button>
              </td>
              <td>{o.title}</td>
              <td>{o.groups.map((g) => s.w.g(g)).join(', ')}</td>
              <td>{s.w.when(o)}</td>
              <td>{o.fac.length ? o.fac.join(', ') : translate('tt.bd.noTeacher')}</td>
              <td>{o.venues.length ? o.venues.map(s.w.room).join(', ') : '—'}</td>
              <td>{typeof o.credit?.C === 'number' ? o.credit.C : '—'}</td>
              <td>{hard.has(o.id) ? translate('tt.bd.clash') : soft.has(o.id) ? translate('tt.bd.k.check') : changed.has(o.id) ? translate('tt.bd.draft') : translate('tt.bd.asPublished')}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export function ListView({ c, lanes }: { c: C; lanes: string[] }) {
  const s = c.snapshot!;
  return (
    <table className="tt-list" aria-label={translate('tt.bd.listTitle', { term: s.data.sheet.term.name })}>
      <tbody>
        {lanes.map((l) => {
          const offs = s.model.offs
            .filter((o) => isVisible(o) && isStudio(o) && o.groups.includes(l))
            .sort((a, b) => (a.w ?? 99) - (b.w ?? 99) || a.code.localeCompare(b.code));
          return (
            <tr key={l}>
              <th>
                {s.w.g(l)}
                {s.w.g(l, true) !== s.w.g(l) && <small> {s.w.g(l, true)}</small>}
              </th>
              <td>
                {offs.length === 0 && translate('tt.bd.noCourse')}
                {offs.map((o) => {
                  const hard = s.model.hard.find((x) => x.a.off === o.id || x.b?.off === o.id);
                  return (
                    <div key={o.id}>
                      <button type="button" className="linkish" onClick={() => c.select(o.id)}>
                        {o.code}
                      </button>{' '}
                      {o.title} · {s.w.when(o)} · {o.fac.length ? o.fac.join(', ') : translate('tt.bd.noTeacher')} ·{' '}
                      {o.venues.length ? o.venues.map(s.w.room).join(' + ') : translate('tt.bd.roomToName')}
                      {hard && <span className="tt-tag is-bad">{translate('tt.bd.clashKind', { kind: translate(clashTag[hard.kind] ?? hard.kind) })}</span>}
                    </div>
                  );
                })}
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

/** An offering's first open hard clash as a tag, or nothing. */
function FirstClash({ model, off }: { model: Model; off: string }) {
  const hard = model.hard.find((x) => x.accepted === undefined && (x.a.off === off || x.b?.off === off));
  return hard ? <span className="tt-tag is-bad">{translate('tt.bd.clashKind', { kind: translate(clashTag[hard.kind] ?? hard.kind) })}</span> : null;
}

/** The narrow window's reading view: one batch down the weeks, or one week across the batches. */
export function Narrow({ c, lanes }: { c: C; lanes: string[] }) {
  const s = c.snapshot!;
  const weeks = s.data.sheet.weeks;
  const today = s.me.today;
  const start = weeks.find((w) => w.start <= today && today <= w.end) ?? weeks.find((w) => w.start > today) ?? weeks[0];
  const [n, setN] = useState(start?.n ?? 1);
  const [mode, setMode] = useState<'batch' | 'week'>('batch');
  const own = (s.who.lanes ?? []).filter((l) => lanes.includes(l));
  const batches = [...own, ...lanes.filter((l) => !own.includes(l))];
  const [batch, setBatch] = useState(batches[0] ?? '');
  const wk = s.data.weekByN.get(n);
  const model = s.canDrafts && s.who.role !== 'viewer' ? s.modelA : s.model;
  const running = (o: Offering) => isVisible(o) && isStudio(o) && isPlaced(o);
  const mid = s.data.weekByN.get(8);
  const teachers = (o: Offering) => (o.fac.length ? o.fac.map(shortName).join(' + ') : translate('tt.bd.nNoTeacher'));
  const open = (o: Offering) => (
    <button type="button" className="linkish" data-narrow-off={o.id} onClick={() => c.select(o.id)}>
      {o.code} {o.title}
    </button>
  );
  const chosen = batches.includes(batch) ? batch : (batches[0] ?? '');
  return (
    <div className="tt-narrow" data-narrow={mode}>
      <p>{translate('tt.bd.phone')}</p>
      <ModeSwitch
        label={translate('tt.bd.nShow')}
        value={mode}
        options={[
          { id: 'batch', label: translate('tt.bd.nOneBatch') },
          { id: 'week', label: translate('tt.bd.nOneWeek') },
        ]}
        onChange={(v) => setMode(v as 'batch' | 'week')}
      />
      {mode === 'batch' ? (
        <>
          <label className="tt-term">
            {translate('tt.bd.nBatch')}{' '}
            <select value={chosen} onChange={(e) => setBatch(e.target.value)} data-narrow-batch>
              {batches.map((l) => (
                <option key={l} value={l}>
                  {own.includes(l) ? translate('tt.bd.nMyBatch', { batch: s.w.g(l) }) : s.w.g(l)}
                </option>
              ))}
            </select>
          </label>
          <p>{translate('tt.bd.nDown', { batch: s.w.g(chosen, true) })}</p>
          <ul className="tt-narrow-list">
            {model.offs
              .filter((o) => running(o) && o.groups.includes(chosen))
              .sort((a, b) => a.w! - b.w! || a.code.localeCompare(b.code))
              .map((o) => {
                const first = s.data.weekByN.get(o.w!);
                const last = s.data.weekByN.get(o.we!);
                const inMid = !!mid && mid.days === null && o.w! <= 8 && 8 <= o.we!;
                return (
                  <li key={o.id}>
                    <b>{o.w === o.we ? `W${o.w}` : `W${o.w}–${o.we}`}</b> {first && last ? dateRange(first.start, last.end) : ''} · {open(o)} · {teachers(o)}
                    {inMid && <span className="tt-tag">{translate('tt.bd.midWeek')}</span>} <FirstClash model={model} off={o.id} />
                  </li>
                );
              })}
          </ul>
        </>
      ) : (
        <>
          <div className="v3-btns">
            <button type="button" className="pane-btn" aria-label={translate('tt.bd.nPrev')} disabled={n <= 1} onClick={() => setN(n - 1)}>
              ‹
            </button>
            <b>
              {s.w.wk(n)} {wk ? dateRange(wk.start, wk.end) : ''}
              {wk && wk.days === null ? ` · ${translate('tt.bd.midWeek')}` : ''}
            </b>
            <button type="button" className="pane-btn" aria-label={translate('tt.bd.nNext')} disabled={n >= s.data.last} onClick={() => setN(n + 1)}>
              ›
            </button>
          </div>
          {lanes.map((l) => {
            const offs = model.offs.filter((o) => running(o) && o.groups.includes(l) && o.w! <= n && n <= o.we!);
            return (
              <section key={l}>
                <h3>{s.w.g(l)}</h3>
                {offs.length === 0 ? (
                  <p>{translate('tt.bd.noCourseWeek')}</p>
                ) : (
                  offs.map((o) => (
                    <p key={o.id}>
                      {open(o)} · {teachers(o)} <FirstClash model={model} off={o.id} />
                    </p>
                  ))
                )}
              </section>
            );
          })}
        </>
      )}
      <p>{model.hard.length ? translateCount('tt.bd.wholeBoard', model.hard.length, { n: model.hard.length }) : translate('tt.bd.noneWholeBoard')}</p>
    </div>
  );
}
