// Office today, the term calendar, the loads table and the what-if comparison: four readings of the same data.
import { useEffect, useMemo, useState } from 'react';
import { translate, translateCount } from '../../../i18n/lang';
import { Button, ErrorLine } from '../../../frame/kit3';
import { $, arr, dateRange, FOCUS, momentText, obj, str, whatIfSummary, type Json } from '../model';
import { calendarWeeks, type CalendarLayers } from './calendar';
import { deadlineTag, todaySummary } from './today';
import { errText } from './controller';
import type { C } from './useOffice';
import { PlaceHead } from './parts';
import { LookAs, StatusPanelPlace } from './LookAs';

type Row = { t: string; line: string; acts?: { text: string; run: () => void }[]; key?: string };

export function TodayPlace({ c }: { c: C }) {
  const s = c.snapshot!;
  const L = c.L!;
  const draft = s.activeKey === 'B' ? (s.drafts.B ?? []) : s.drafts.A;
  const sent = L.A.draft?.sent ?? null;
  const role = s.who.role;
  const head = s.w.head;
  const sum = todaySummary(s.me, L, s.model);
  const act = (text: string, run: () => void) => ({ text, run });
  const fail = (e: unknown) => c.say({ t: translate('tt.o.notDone'), s: errText(e), colour: 'danger', stay: true });
  const rows: Row[] = [];
  if (role === 'head') {
    rows.push(
      draft.length
        ? {
            t: sent ? translate('tt.td.approve') : translate('tt.td.draftN', { n: draft.length }),
            line: `${sent ? translate('tt.td.sentAt', { at: momentText(sent) }) : translate('tt.td.notSentYou')} ${translate('tt.td.clashesAfter', { n: s.modelA.hard.length })}`,
            acts: [act(translate('tt.o.reviewPublish'), () => c.go('review'))],
          }
        : { t: translate('tt.td.nothing'), line: translate('tt.td.matches') },
    );
  } else if ((role === 'office' || role === 'coord') && draft.length) {
    rows.push({
      t: translate('tt.td.yourDraft', { n: draft.length }),
      line: sent ? translate('tt.o.withSince', { head, at: momentText(sent) }) : translate('tt.td.notSentHead', { head }),
      acts: [act(translate('tt.td.openDraft'), () => c.setInsp({ kind: 'draft', k: s.activeKey }))],
    });
  }
  if (role === 'coord' && s.me.programme) {
    rows.push({
      t: translate('tt.td.programme', { group: s.me.programme.name }),
      line: translate('tt.td.programmeLine', { lanes: s.w.list((s.who.lanes ?? []).map((g) => s.w.g(g, true))) }),
      acts: [act(translate('tt.td.openLanes'), () => (c.setFocus('Mine'), c.setView('lanes'), c.go('board')))],
    });
  }
  const claims = arr<Json>(obj(L.claims)?.claims).filter((x) => x.state === 'open');
  const reload = () => c.load().then(() => window.dispatchEvent(new Event('kelm-office-me')));
  for (const cl of claims.filter((x) => x.can === true && x.mine !== true)) {
    const name = str(cl.name);
    const roleName = s.w.roleName(str(cl.role));
    const answer = (state: 'confirmed' | 'declined') =>
      $.answerClaim(cl.id, state).then(
        () => (c.say({ t: translate(state === 'confirmed' ? 'tt.td.confirmed' : 'tt.td.declined'), s: `${name} · ${roleName}`, colour: 'live' }), reload()),
        (e: unknown) => (fail(e), reload()),
      );
    rows.push({
      key: `claim-${String(cl.id)}`,
      t: translate('tt.td.claim', { name, role: roleName }),
      line: `“${str(cl.reason)}” · ${translate('tt.td.claimWhen', { at: momentText(str(cl.at)), until: str(cl.until) })}`,
      acts: [act(translate('tt.td.confirm'), () => void answer('confirmed')), act(translate('tt.td.decline'), () => void answer('declined'))],
    });
  }
  for (const rm of arr<Json>(L.removals).filter((x) => x.state === 'open')) {
    const name = str(rm.name);
    const course = str(obj(rm.course)?.title);
    const answer = (state: 'approved' | 'declined') =>
      $.answerRemoval(rm.id, state).then(
        () => (c.say({ t: translate(state === 'approved' ? 'tt.td.takenOff' : 'tt.td.stays', { name, course }) }), c.load()),
        fail,
      );
    rows.push({
      key: `rm-${String(rm.id)}`,
      t: translate('tt.td.removal', { name, course }),
      line: translate('tt.td.removalLine', { by: str(rm.by), at: momentText(str(rm.at)) }),
      acts: [act(translate('tt.td.takeOff'), () => void answer('approved')), act(translate('tt.td.keepThem'), () => void answer('declined'))],
    });
  }
  for (const cl of claims.filter((x) => x.mine === true)) {
    rows.push({
      key: `mine-${String(cl.id)}`,
      t: translate('tt.td.claim', { name: str(cl.name), role: s.w.roleName(str(cl.role)) }),
      line: `${translate(cl.role === 'head' ? 'tt.td.waitsLead' : 'tt.td.waitsHead', { head })} · ${str(cl.until)}`,
      acts: [act(translate('tt.in.open'), () => c.go('roles'))],
    });
  }
  if (role === 'viewer') {
    const at = L.A.published.at;
    rows.push({
      t: translate('tt.td.published'),
      line: typeof at === 'string' && at ? translate('tt.td.publishedAt', { at: momentText(at) }) : translate('tt.td.asSheet', { src: L.A.sheet.source }),
      acts: [act(translate('tt.td.openIt'), () => c.go('board'))],
    });
  }
  if (role === 'lead') rows.push({ t: translate('tt.td.setup'), line: translate('tt.td.setupLine'), acts: [act(translate('tt.td.openSetup'), () => c.go('setup'))] });
  rows.push({
    t: `${translateCount('tt.bd.nClashes', sum.hard, { n: sum.hard })}${sum.checks ? ` · ${translate('tt.td.toCheck', { n: sum.checks })}` : ''}`,
    line: sum.firstClashes.length ? sum.firstClashes.map(s.w.clash).join('; ') : translate('tt.td.onePlace'),
    acts: sum.firstClashes.length ? [act(translate('tt.td.seeThem'), () => (c.setClashOnly(true), c.setView('lanes'), c.go('board')))] : undefined,
  });
  if (role !== 'viewer' && role !== 'lead') {
    if (!sum.reqs.length) rows.push({ t: translate('tt.td.noReqs'), line: translate('tt.td.noReqsLine') });
    for (const r of sum.reqs)
      rows.push({
        key: r.id,
        t: translate(r.kind === 'request' ? 'tt.td.reqFrom' : 'tt.td.noteFrom', { from: r.from }),
        line: [`“${r.text}”`, r.about ? translate('tt.in.about', { about: r.about }) : '', typeof r.at === 'string' ? momentText(r.at) : ''].filter(Boolean).join(' · '),
        acts: [act(translate('tt.in.open'), () => c.setInsp({ kind: 'req', id: r.id }))],
      });
  }
  if (role === 'head' || role === 'office') {
    rows.push({ t: translate('tt.td.questions', { n: sum.qOpen }), line: '', acts: [act(translate('tt.td.openQuestions'), () => c.go('catalogue'))] });
    rows.push({
      t: translate('tt.td.invites', { a: sum.invites.none, b: sum.invites.invited, c: sum.invites.joined }),
      line: '',
      acts: [act(translate('tt.td.openInvites'), () => c.go('people'))],
    });
  }
  const today = new Date(`${s.me.today}T00:00:00Z`).toLocaleDateString([], { weekday: 'long', day: 'numeric', month: 'long', timeZone: 'UTC' });
  const src = L.cal?.source.authoritative ?? '';
  const mayAppoint = c.can('appoint') === true || c.can('roles') === true;
  return (
    <section className="tt-today">
      <PlaceHead c={c} title={translate('tt.td.title')} sub={`${today} · ${translate('tt.td.office', { short: s.me.dept.short })} · ${s.w.roleName(role)}`} />
      <LookAs c={c} />
      {sum.deleg && (
        <p role="note" data-deleg>
          {translate('tt.td.delegated', { head, to: s.w.roleName(sum.deleg.to), dates: dateRange(sum.deleg.from, sum.deleg.until) })}
        </p>
      )}
      {s.me.headless && (
        <div role="alert" className="tt-warn">
          <b>{translate('tt.td.noHead', { head })}</b>{' '}
          {mayAppoint ? <Button onClick={() => c.go('roles')}>{translate('tt.td.inviteHead', { head })}</Button> : translate('tt.td.askLead')}
        </div>
      )}
      {c.can('drafts') === true && <StatusPanelPlace me={s.me} go={c.go} />}
      <h2>{translate('tt.td.waiting')}</h2>
      <ul className="tt-rows">
        {rows.map((r, i) => (
          <li key={r.key ?? i}>
            <b>{r.t}</b> {r.line && <span>{r.line}</span>}{' '}
            {r.acts?.map((a) => (
              <Button key={a.text} onClick={a.run}>
                {a.text}
              </Button>
            ))}
          </li>
        ))}
      </ul>
      <h2>{translate('tt.td.deadlines')}</h2>
      {sum.deadlines.length ? (
        <ul>
          {sum.deadlines.map((d, i) => (
            <li key={i}>
              {d.title} · {dateRange(d.s, d.e || d.s)}
              {d.to ? ` · ${translate('tt.td.for', { to: d.to })}` : ''} <span className="tt-tag">{translate(deadlineTag(d.kind))}</span>
            </li>
          ))}
        </ul>
      ) : (
        <p>{translate('tt.td.noDeadlines')}</p>
      )}
      {src && <p className="tt-foot">{translate('tt.td.from', { src: src.split(' (')[0] })}</p>}
    </section>
  );
}

export function CalendarPlace({ c }: { c: C }) {
  const s = c.snapshot!;
  const L = c.L!;
  const [layers, setLayers] = useState<CalendarLayers>({ institute: true, department: true, starts: true });
  const [prog, setProg] = useState('All');
  const teacher = s.who.role === 'viewer';
  const model = teacher ? s.pubModel : s.model;
  const rows = useMemo(() => calendarWeeks(L.cal ?? null, s.data, model, { layers, prog }), [L.cal, s.data, model, layers, prog]);
  const term = L.cal?.terms[0] as { start?: string; end?: string; midsem?: { start: string; end: string }; endsem?: { start: string; end: string }; vacation_after?: unknown } | undefined;
  const range = (r?: { start?: string; end?: string }) => (r?.start ? (r.end && r.end !== r.start ? `${r.start} – ${r.end}` : r.start) : '');
  const vacation = term?.vacation_after;
  const vac = typeof vacation === 'string' ? vacation : vacation && typeof vacation === 'object' ? range(vacation as { start?: string; end?: string }) : '';
  const figures = [
    { k: 'tt.cl.lectures', v: range(term) },
    { k: 'tt.cl.midsem', v: range(term?.midsem) },
    { k: 'tt.cl.endsem', v: range(term?.endsem) },
    { k: 'tt.cl.vacation', v: vac },
  ].filter((f) => f.v);
  const layerBox = (k: keyof CalendarLayers, label: string) => (
    <label key={k}>
      <input type="checkbox" checked={layers[k]} onChange={(e) => setLayers({ ...layers, [k]: e.target.checked })} /> {translate(label)}
    </label>
  );
  return (
    <section className="tt-calendar">
      <PlaceHead
        c={c}
        title={translate('tt.p.calendar')}
        sub={translate(teacher ? 'tt.cl.subMine' : 'tt.cl.sub', { term: s.data.sheet.term.name, word: s.w.pack.weekWord })}
      />
      <div className="tt-tools">
        {layerBox('institute', 'tt.cl.institute')}
        {layerBox('department', 'tt.cl.department')}
        {layerBox('starts', teacher ? 'tt.cl.myBlocks' : 'tt.cl.starts')}
        <select aria-label={translate('tt.bd.focus')} value={prog} onChange={(e) => setProg(e.target.value)}>
          {FOCUS.map((f) => (
            <option key={f.prog} value={f.prog}>
              {f.prog === 'All' ? translate('tt.bd.allProgs') : s.w.P(f.prog)}
            </option>
          ))}
        </select>
      </div>
      {figures.length > 0 && (
        <dl className="tt-figures">
          {figures.map((f) => (
            <div key={f.k}>
              <dt>{translate(f.k)}</dt>
              <dd>{f.v}</dd>
            </div>
          ))}
        </dl>
      )}
      <table>
        <tbody>
          {rows.map((r) => (
            <tr key={r.mon} data-week={r.week?.n ?? ''}>
              <th>
                {r.mon} – {r.fri}
              </th>
              <td>
                {r.week
                  ? r.week.days !== null
                    ? `${s.w.wk(r.week.n)} · ${translate('tt.cl.studioDays', { n: r.week.days })}`
                    : r.week.note || s.w.wk(r.week.n)
                  : translate(r.side === 'before' ? 'tt.cl.before' : 'tt.cl.after')}
              </td>
              <td>
                {r.institute.map((e, i) => (
                  <span key={`i${i}`} className="tt-tag">
                    {translate(e.kind === 'holiday' ? 'tt.cl.holiday' : 'tt.cl.institute')} {e.title}
                  </span>
                ))}
                {r.department.map((e) => (
                  <span key={e.id} className="tt-tag">
                    {e.title}
                    {e.type ? ` · ${e.type}` : ''}
                    {e.groups.length > 3
                      ? ` · ${translate('tt.cl.nGroups', { n: e.groups.length })}`
                      : e.groups.length
                        ? ` · ${e.groups.map((g) => s.w.g(g)).join(', ')}`
                        : ''}
                  </span>
                ))}
                {r.starting.length > 0 && (
                  <span>
                    {translate('tt.cl.starting')}{' '}
                    {r.starting.map((o) => (
                      <button key={o.id} type="button" className="linkish" onClick={() => c.select(o.id)}>
                        {o.code}
                      </button>
                    ))}
                  </span>
                )}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {L.cal?.source.holidays_gap && <p className="tt-foot">{L.cal.source.holidays_gap}</p>}
    </section>
  );
}

interface LoadRow {
  name: string;
  courses?: string[];
  credits?: number | null;
  autumn?: number | null;
  spring?: number | null;
  year?: number | null;
  studioDays?: number | null;
  studioWeeks?: number | null;
  hours?: number | null;
  noCredit?: string[];
}

interface LoadsAnswer {
  people: LoadRow[];
  reference?: string;
  hoursPerDay?: number;
  year?: string;
  scope?: string;
  columns?: { autumn?: { key?: string; name?: string; source?: string } | null; spring?: { name?: string } | null };
}

/** The loads table's credit column titles, from the answer's columns where it names them. */
export function loadColumns(a: LoadsAnswer): { first: string; second: string; year: string } {
  const au = a.columns?.autumn;
  const first = au?.name ? translate(au.source === 'published' ? 'tt.ld.colPub' : 'tt.ld.colDraft', { term: au.name }) : translate('tt.ld.colAutumn');
  const second = a.columns?.spring?.name ? translate('tt.ld.colTerm', { term: a.columns.spring.name }) : translate('tt.ld.colSpring');
  const year = a.year ? translate('tt.ld.colYear', { year: a.year }) : translate('tt.ld.colThisTerm');
  return { first, second, year };
}

export function LoadsPlace({ c }: { c: C }) {
  const s = c.snapshot!;
  const key = s.readOnly ? 'pub' : s.activeKey;
  const [a, setA] = useState<LoadsAnswer | null>(null);
  const [err, setErr] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    $.loads(key)
      .then((r) => live && (setA(r as unknown as LoadsAnswer), setErr(null)))
      .catch((e: unknown) => live && setErr(errText(e)));
    return () => void (live = false);
  }, [key]);
  const n = (v: number | null | undefined) => (typeof v === 'number' ? v.toFixed(1) : '—');
  const cols = a ? loadColumns(a) : null;
  return (
    <section className="tt-loads">
      <PlaceHead c={c} title={translate('tt.p.loads')} sub={`${s.me.dept.short} · ${s.data.sheet.term.name} · ${key === 'pub' ? translate('tt.bd.published') : translate('tt.bd.draftK', { k: key })}`} />
      <p>{translate('tt.ld.lede', { head: s.w.head })}</p>
      {a?.reference && (
        <p className="tt-reference">
          <b>{a.reference}</b> {translate('tt.ld.refNote')}
        </p>
      )}
      {err && <ErrorLine>{translate('tt.ld.err', { e: err })}</ErrorLine>}
      {a && !a.people.length && <p>{translate('tt.ld.none')}</p>}
      {a && cols && a.people.length > 0 && (
        <table>
          <thead>
            <tr>
              <th>{translate('tt.ld.person')}</th>
              <th>{translate('tt.ld.courses', { term: s.data.sheet.term.name })}</th>
              <th>{cols.first}</th>
              <th>{cols.second}</th>
              <th>{cols.year}</th>
              <th>{translate('tt.ld.studioDays')}</th>
              <th>{translate('tt.ld.hours')}</th>
            </tr>
          </thead>
          <tbody>
            {a.people.map((p) => (
              <tr key={p.name}>
                <td>{p.name}</td>
                <td>
                  {(p.courses ?? []).join(' · ')}
                  {p.noCredit?.length ? <span className="tt-foot"> {translate('tt.ld.noCredit', { codes: p.noCredit.join(', ') })}</span> : null}
                </td>
                <td>{n(p.autumn)}</td>
                <td>{n(p.spring ?? p.credits)}</td>
                <td>{n(p.year ?? p.credits)}</td>
                <td>{n(p.studioDays ?? p.studioWeeks)}</td>
                <td>{n(p.hours)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {a && (
        <div className="tt-foot">
          {a.scope && <p>{a.scope}</p>}
          <p>{translate('tt.ld.shared')}</p>
          <p>{translate('tt.ld.hoursRule', { h: typeof a.hoursPerDay === 'number' ? a.hoursPerDay : 6 })}</p>
          <p>{translate('tt.ld.audit')}</p>
        </div>
      )}
    </section>
  );
}

export function WhatIfPlace({ c }: { c: C }) {
  const s = c.snapshot!;
  const head = s.w.head;
  const lanesWhy = c.can('lanes') === true || s.who.role === 'coord' ? '' : s.w.gate(c.can('lanes'));
  const fail = (e: unknown) => c.say({ t: translate('tt.o.notDone'), s: errText(e), colour: 'danger', stay: true });
  const makeB = () =>
    void $.drafts('copy', 'A')
      .then(() => c.load())
      .then(() =>
        c.say({
          t: translate('tt.wi.made'),
          undo: async () => {
            await $.drafts('drop', 'B');
            c.setActive('A');
            await c.load();
            return translate('tt.wi.madeUndone');
          },
        }),
      )
      .catch(fail);
  const keepOne = (k: 'A' | 'B') => {
    if (k === 'B' && s.who.role === 'coord') return c.say({ t: translate('tt.o.notDone'), s: translate('tt.wi.keepCoord', { head }), colour: 'danger', stay: true });
    void $.drafts('keep', k)
      .then(() => (c.setActive('A'), c.load()))
      .then(() => c.say({ t: translate('tt.wi.kept', { k, other: k === 'A' ? 'B' : 'A' }) }))
      .catch(fail);
  };
  const card = (k: 'A' | 'B') => {
    const ops = k === 'A' ? s.drafts.A : s.drafts.B;
    if (!ops)
      return (
        <div className="tt-card" key={k}>
          <h2>{translate('tt.bd.draftK', { k })}</h2>
          <p>{translate('tt.wi.notMade')}</p>
          <span title={lanesWhy}>
            <Button disabled={!!lanesWhy} onClick={makeB}>
              {translate('tt.wi.make')}
            </Button>
          </span>
        </div>
      );
    const f = whatIfSummary(s.data, s.pubOps, ops);
    const m = k === 'A' ? s.modelA : (s.modelB ?? s.modelA);
    const figures: [string, number][] = [
      ['tt.wi.fChanges', f.changes],
      ['tt.wi.fClashes', f.hard],
      ['tt.wi.fChecks', f.checks],
      ['tt.wi.fPeople', f.persons],
      ['tt.wi.fHolidays', f.holidays],
    ];
    return (
      <div className="tt-card" key={k} data-draft={k}>
        <h2>
          {translate('tt.bd.draftK', { k })} {s.activeKey === k && <span className="tt-tag">{translate('tt.wi.onBoard')}</span>}
        </h2>
        <dl className="tt-figures">
          {figures.map(([key, n]) => (
            <div key={key} data-figure={key.slice(6)}>
              <dt>{translate(key)}</dt>
              <dd>{n}</dd>
            </div>
          ))}
        </dl>
        {ops.length ? (
          <ul>
            {ops.map((op) => (
              <li key={op.id}>
                {s.w.opWords(op, m)} {op.reason ? <span className="tt-tag">{s.w.reason(String(op.reason))}</span> : null}
              </li>
            ))}
          </ul>
        ) : (
          <p>{translate('tt.wi.noChanges')}</p>
        )}
        <div className="v3-btns">
          <Button onClick={() => (c.setActive(k), c.setShow('draft'), c.go('board'))}>{translate('tt.wi.edit')}</Button>
          {s.drafts.B && <Button onClick={() => keepOne(k)}>{translate('tt.wi.keepThis')}</Button>}
        </div>
      </div>
    );
  };
  return (
    <section className="tt-whatif">
      <PlaceHead c={c} title={translate('tt.p.whatif')} sub={translate('tt.wi.sub')} />
      <div className="tt-cards">{[card('A'), card('B')]}</div>
    </section>
  );
}
