// Office today, the term calendar, the loads table and the what-if comparison: four readings of the same data.
import { useEffect, useState } from 'react';
import { translate, translateCount } from '../../i18n/lang';
import { Button } from '../../frame/kit3';
import { $, isPlaced, isStudio, isVisible } from '../units';
import { errText } from './controller';
import type { C } from './useOffice';
import { PlaceHead } from './parts';

export function TodayPlace({ c }: { c: C }) {
  const s = c.snapshot!;
  const L = c.L!;
  const draft = s.activeKey === 'B' ? (s.drafts.B ?? []) : s.drafts.A;
  const sent = L.A.draft?.sent ?? null;
  const rows: { t: string; line: string; act?: { text: string; run: () => void } }[] = [];
  if (s.who.role === 'head') {
    rows.push(
      draft.length
        ? {
            t: sent ? translate('tt.td.approve') : translate('tt.td.draftN', { n: draft.length }),
            line: `${sent ? translate('tt.td.sentAt', { at: sent }) : translate('tt.td.notSentYou')} ${translate('tt.td.clashesAfter', { n: s.modelA.hard.length })}`,
            act: { text: translate('tt.o.reviewPublish'), run: () => c.go('review') },
          }
        : { t: translate('tt.td.nothing'), line: translate('tt.td.matches') },
    );
  } else if ((s.who.role === 'office' || s.who.role === 'coord') && draft.length) {
    rows.push({
      t: translate('tt.td.yourDraft', { n: draft.length }),
      line: sent ? translate('tt.o.withSince', { head: s.w.head, at: sent }) : translate('tt.td.notSentHead', { head: s.w.head }),
      act: { text: translate('tt.td.openDraft'), run: () => c.setInsp({ kind: 'draft', k: s.activeKey }) },
    });
  }
  const checks = s.model.clashes.length - s.model.hard.length;
  rows.push({
    t: `${translateCount('tt.bd.nClashes', s.model.hard.length, { n: s.model.hard.length })}${checks ? ` · ${translate('tt.td.toCheck', { n: checks })}` : ''}`,
    line: s.model.hard.length ? s.model.hard.slice(0, 3).map(s.w.clash).join('; ') : translate('tt.td.onePlace'),
    act: s.model.hard.length ? { text: translate('tt.td.seeThem'), run: () => (c.setClashOnly(true), c.setView('lanes'), c.go('board')) } : undefined,
  });
  if (s.who.role !== 'viewer' && s.who.role !== 'lead') {
    if (!L.requests.length) rows.push({ t: translate('tt.td.noReqs'), line: translate('tt.td.noReqsLine') });
    for (const r of L.requests.filter((x) => !x.done)) rows.push({ t: translate('tt.td.reqFrom', { from: r.from }), line: `“${r.text}”` });
  }
  const today = new Date(`${s.me.today}T00:00:00Z`).toLocaleDateString([], { weekday: 'long', day: 'numeric', month: 'long', timeZone: 'UTC' });
  const deadlines = (L.cal?.events ?? []).filter((e) => e.s >= s.me.today && /deadline|registration|exam/i.test(e.kind)).sort((a, b) => a.s.localeCompare(b.s)).slice(0, 6);
  return (
    <section className="tt-today">
      <PlaceHead c={c} title={translate('tt.td.title')} sub={`${today} · ${translate('tt.td.office', { short: s.me.dept.short })} · ${s.w.roleName(s.who.role)}`} />
      <h2>{translate('tt.td.waiting')}</h2>
      <ul className="tt-rows">
        {rows.map((r, i) => (
          <li key={i}>
            <b>{r.t}</b> <span>{r.line}</span> {r.act && <Button onClick={r.act.run}>{r.act.text}</Button>}
          </li>
        ))}
      </ul>
      <h2>{translate('tt.td.deadlines')}</h2>
      {deadlines.length ? (
        <ul>
          {deadlines.map((d, i) => (
            <li key={i}>
              {d.title} · {d.s === d.e || !d.e ? d.s : `${d.s} – ${d.e}`}
            </li>
          ))}
        </ul>
      ) : (
        <p>{translate('tt.td.noDeadlines')}</p>
      )}
    </section>
  );
}

export function CalendarPlace({ c }: { c: C }) {
  const s = c.snapshot!;
  const L = c.L!;
  const model = s.who.role === 'viewer' ? s.pubModel : s.model;
  const events = L.cal?.events ?? [];
  return (
    <section className="tt-calendar">
      <PlaceHead c={c} title={translate('tt.p.calendar')} sub={translate('tt.cl.sub', { term: s.data.sheet.term.name, word: s.w.pack.weekWord })} />
      <table>
        <tbody>
          {s.data.sheet.weeks.map((wk) => {
            // An event longer than a week counts only in the week where it starts.
            const inst = events.filter((e) => {
              const long = Date.parse(e.e || e.s) - Date.parse(e.s) > 7 * 86_400_000;
              return long ? wk.start <= e.s && e.s <= wk.end : e.s <= wk.end && (e.e || e.s) >= wk.start;
            });
            const starting = model.offs.filter((o) => isVisible(o) && isStudio(o) && isPlaced(o) && o.w === wk.n);
            return (
              <tr key={wk.n}>
                <th>
                  {wk.start} – {wk.end}
                </th>
                <td>{wk.days !== null ? `${s.w.wk(wk.n)} · ${translate('tt.bd.days', { n: wk.days })}` : wk.note || s.w.wk(wk.n)}</td>
                <td>
                  {wk.hol.map((h) => (
                    <span key={h.d} className="tt-tag">
                      {translate('tt.cl.holiday')} {h.t}
                    </span>
                  ))}
                  {inst.map((e, i) => (
                    <span key={i} className="tt-tag">
                      {translate('tt.cl.institute')} {e.title}
                    </span>
                  ))}
                  {starting.length > 0 && (
                    <span>
                      {translate('tt.cl.starting')}{' '}
                      {starting.map((o) => (
                        <button key={o.id} type="button" className="linkish" onClick={() => c.select(o.id)}>
                          {o.code}
                        </button>
                      ))}
                    </span>
                  )}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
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
}

export function LoadsPlace({ c }: { c: C }) {
  const s = c.snapshot!;
  const key = s.readOnly ? 'pub' : s.activeKey;
  const [a, setA] = useState<{ people: LoadRow[] } | null>(null);
  const [err, setErr] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    $.loads(key)
      .then((r) => live && (setA(r as unknown as { people: LoadRow[] }), setErr(null)))
      .catch((e: unknown) => live && setErr(errText(e)));
    return () => void (live = false);
  }, [key]);
  const n = (v: number | null | undefined) => (typeof v === 'number' ? v.toFixed(1) : '—');
  return (
    <section className="tt-loads">
      <PlaceHead c={c} title={translate('tt.p.loads')} sub={`${s.me.dept.short} · ${s.data.sheet.term.name} · ${key === 'pub' ? translate('tt.bd.published') : translate('tt.bd.draftK', { k: key })}`} />
      <p>{translate('tt.ld.lede', { head: s.w.head })}</p>
      {err && <p role="alert">{translate('tt.ld.err', { e: err })}</p>}
      {a && !a.people.length && <p>{translate('tt.ld.none')}</p>}
      {a && a.people.length > 0 && (
        <table>
          <thead>
            <tr>
              <th>{translate('tt.ld.person')}</th>
              <th>{translate('tt.ld.courses', { term: s.data.sheet.term.name })}</th>
              <th>{translate('tt.ld.credits')}</th>
              <th>{translate('tt.ld.studioDays')}</th>
              <th>{translate('tt.ld.hours')}</th>
            </tr>
          </thead>
          <tbody>
            {a.people.map((p) => (
              <tr key={p.name}>
                <td>{p.name}</td>
                <td>{(p.courses ?? []).join(' · ')}</td>
                <td>{n(p.autumn ?? p.credits)}</td>
                <td>{n(p.studioDays ?? p.studioWeeks)}</td>
                <td>{n(p.hours)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

export function WhatIfPlace({ c }: { c: C }) {
  const s = c.snapshot!;
  const card = (k: 'A' | 'B') => {
    const ops = k === 'A' ? s.drafts.A : s.drafts.B;
    const m = k === 'A' ? s.modelA : s.modelB;
    if (!ops || !m)
      return (
        <div className="tt-card" key={k}>
          <h2>{translate('tt.bd.draftK', { k })}</h2>
          <p>{translate('tt.wi.notMade')}</p>
          <Button
            onClick={() =>
              void $.drafts('copy', 'A')
                .then(() => c.load())
                .then(() => c.say({ t: translate('tt.wi.made') }))
                .catch((e: unknown) => c.say({ t: translate('tt.o.notDone'), s: errText(e), colour: 'danger' }))
            }
          >
            {translate('tt.wi.make')}
          </Button>
        </div>
      );
    return (
      <div className="tt-card" key={k}>
        <h2>
          {translate('tt.bd.draftK', { k })} {s.activeKey === k && <span className="tt-tag">{translate('tt.wi.onBoard')}</span>}
        </h2>
        <p>
          {translate('tt.rv.changes')}: {ops.length} · {translate('tt.bd.clash')}: {m.hard.length}
        </p>
        {ops.length ? (
          <ul>
            {ops.map((op) => (
              <li key={op.id}>{s.w.opWords(op, m)}</li>
            ))}
          </ul>
        ) : (
          <p>{translate('tt.wi.noChanges')}</p>
        )}
        <Button onClick={() => (c.setActive(k), c.setShow('draft'), c.go('board'))}>{translate('tt.wi.edit')}</Button>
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
