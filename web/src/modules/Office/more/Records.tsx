// People records: in what capacity each person teaches for the unit, their tenure, contract and home department,
// and the whole weeks they are not available, which the Head says OK to. No e-mail address or phone number is kept.
import { useState } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button, ErrorLine } from '../../../frame/kit3';
import { $, arr, dateText, momentText, obj, str, type Json, type OfficeMe } from '../model';
import { courseCalls } from './calls';
import { contractText, contractWords, KINDS, readContract, recordRefusal, shownBy, tenureEndsEarly, type ContractKind, type Filter } from './records';
import { weeksInWords } from './weeks';
import { useRecord } from './useTerms';
import { SaidLine, undoIdOf, type Said } from './parts';
import { RecordDialog, type RecordDialogKind } from './ActingHead';
import { useCurrentTerm } from './CourseLists';


function RecordForm({ person, done, cancel }: { person: Json; done: (text: string, undo: string | null) => void; cancel: () => void }) {
  const rec = obj(person.record) ?? {};
  const c = readContract(str(rec.contract));
  const [f, setF] = useState({ kind: str(rec.kind), tenureFrom: str(rec.tenureFrom), tenureUntil: str(rec.tenureUntil), home: str(rec.home), contractKind: c.kind as ContractKind, contractN: c.n });
  const [why, setWhy] = useState<string | null>(null);
  const save = async () => {
    const no = recordRefusal(f);
    if (no) return setWhy(translate(no));
    try {
      const a = await courseCalls.setRecord(person.id, {
        kind: f.kind,
        tenureFrom: f.tenureFrom || null,
        tenureUntil: f.tenureUntil || null,
        home: f.home.trim(),
        contract: contractText(f.contractKind, f.contractN) ?? '',
      });
      done(translate('om.rec.changed', { name: str(person.name) }), undoIdOf(a));
    } catch (e) {
      setWhy(errorText(e));
    }
  };
  return (
    <section className="om-form" role="dialog" aria-label={translate('om.rec.dialog', { name: str(person.name) })} data-record-form>
      <h3>{translate('om.rec.dialog', { name: str(person.name) })}</h3>
      <p className="om-note">{translate('om.rec.noContactLede')}</p>
      <label className="om-field">
        {translate('om.rec.kind')}
        <select value={f.kind} onChange={(e) => setF({ ...f, kind: e.target.value })}>
          <option value="">{translate('om.rec.notSaid')}</option>
          {KINDS.map((k) => (
            <option key={k} value={k}>
              {translate(`om.rec.k.${k}`)}
            </option>
          ))}
        </select>
      </label>
      <label className="om-field">
        {translate('om.rec.tenureFrom')}
        <input type="date" value={f.tenureFrom} onChange={(e) => setF({ ...f, tenureFrom: e.target.value })} />
      </label>
      <label className="om-field">
        {translate('om.rec.tenureUntil')}
        <input type="date" value={f.tenureUntil} onChange={(e) => setF({ ...f, tenureUntil: e.target.value })} />
      </label>
      <label className="om-field">
        {translate('om.rec.home')}
        <input maxLength={80} value={f.home} onChange={(e) => setF({ ...f, home: e.target.value })} />
      </label>
      <label className="om-field">
        {translate('om.rec.contract')}
        <select value={f.contractKind} onChange={(e) => setF({ ...f, contractKind: e.target.value as ContractKind })}>
          <option value="">{translate('om.rec.contractUnset')}</option>
          <option value="week">{translate('om.rec.daysWeek')}</option>
          <option value="months">{translate('om.rec.monthsYear')}</option>
        </select>
        {f.contractKind && <input inputMode="decimal" maxLength={4} value={f.contractN} onChange={(e) => setF({ ...f, contractN: e.target.value.replace(/[^\d.]/g, '') })} />}
      </label>
      {why && <ErrorLine>{why}</ErrorLine>}
      <Button kind="primary" onClick={() => void save()}>
        {translate('om.rec.save')}
      </Button>
      <Button onClick={cancel}>{translate('om.cancel')}</Button>
    </section>
  );
}

export function RecordsPlace({ me, narrow, reload }: { me: OfficeMe; narrow: boolean; reload: () => void }) {
  const { data, err, read } = useRecord(() => courseCalls.records());
  const [filter, setFilter] = useState<Filter>('all');
  const [editing, setEditing] = useState<Json | null>(null);
  const [saidNow, setSaid] = useState<Said>(null);
  const [busy, setBusy] = useState(false);
  const [dialog, setDialog] = useState<RecordDialogKind | null>(null);
  const termEnd = str(useCurrentTerm(me.today)?.cur?.end);
  const head = me.words.head;
  if (err) return <ErrorLine>{translate('om.rec.readErr', { e: err })}</ErrorLine>;
  if (!data) return null;
  const said = (t: string, id: string | null) =>
    setSaid({ ok: true, t, ...(id ? { undo: () => void $.undo(id).then(read, read).then(() => setSaid({ ok: true, t: translate('om.rec.undone') })) } : {}) });
  const undoLater = (a: unknown) => {
    const id = undoIdOf(a);
    return id ? { undo: () => void $.undo(id).then(read, read).then(() => setSaid({ ok: true, t: translate('om.rec.undone') })) } : {};
  };
  const mayEdit = data.mayEdit === true && !narrow;
  const act = async (call: () => Promise<{ undo?: unknown }>, t: string) => {
    setBusy(true);
    try {
      const a = await call();
      said(t, undoIdOf(a));
      reload();
    } catch (e) {
      setSaid({ ok: false, t: translate('om.notDone'), s: errorText(e) });
    } finally {
      setBusy(false);
      await read();
    }
  };
  const people = arr<Json>(data.people).filter((p) => obj(p.record) && shownBy(filter, str(obj(p.record)!.kind)));
  const from = obj(data.recordsFrom);
  return (
    <section className="om-page" data-place="records">
      <h1>{translate('om.rec.title')}</h1>
      <p>{me.dept.short}</p>
      <p>{translate('om.rec.lede')}</p>
      <label className="om-field">
        {translate('om.rec.show')}
        <select value={filter} onChange={(e) => setFilter(e.target.value as Filter)}>
          <option value="all">{translate('om.rec.everyone')}</option>
          <option value="visiting">{translate('om.rec.visitingAdjunct')}</option>
          <option value="faculty">{translate('om.rec.k.faculty')}</option>
        </select>
      </label>
      <SaidLine said={saidNow} />
      {editing && (
        <RecordForm
          person={editing}
          cancel={() => setEditing(null)}
          done={(t, id) => {
            setEditing(null);
            said(t, id);
            reload();
            void read();
          }}
        />
      )}
      {dialog && <RecordDialog me={me} dialog={dialog} close={() => setDialog(null)} said={(t, s, a) => (setSaid({ ok: true, t, s, ...undoLater(a) }), reload(), void read())} />}
      <table className="om-holders" data-records>
        <thead>
          <tr>
            <th>{translate('om.ro.name')}</th>
            <th>{translate('om.rec.kind')}</th>
            <th>{translate('om.rec.tenure')}</th>
            <th>{translate('om.rec.contractCol')}</th>
            <th>{translate('om.rec.home')}</th>
            {mayEdit && <th />}
          </tr>
        </thead>
        <tbody>
          {people.map((p) => {
            const r = obj(p.record)!;
            const kind = str(r.kind);
            const cw = contractWords(str(r.contract), kind);
            return (
              <tr key={String(p.id)}>
                <td>{str(p.name)}</td>
                <td>{kind ? translate(`om.rec.k.${kind}`) : '—'}</td>
                <td>
                  {r.tenureFrom || r.tenureUntil ? `${r.tenureFrom ? dateText(str(r.tenureFrom)) : '…'} – ${r.tenureUntil ? dateText(str(r.tenureUntil)) : '…'}` : translate('om.rec.continuing')}
                  {tenureEndsEarly(kind, str(r.tenureUntil), termEnd) && (
                    <>
                      {' '}
                      <span className="om-tag asked" data-tenure-ends>
                        {translate('os.rec.ends', { d: dateText(str(r.tenureUntil)) })}
                      </span>
                    </>
                  )}
                </td>
                <td>{translate(cw.key, cw.vars)}</td>
                <td>{str(r.home) || '—'}</td>
                {mayEdit && (
                  <td>
                    <Button onClick={() => setEditing(p)}>{translate('om.rec.change')}</Button>
                    {(kind === 'visiting' || kind === 'adjunct') && <Button onClick={() => setDialog({ kind: 'renew', p })}>{translate('os.rn.button')}</Button>}
                    <Button onClick={() => setDialog({ kind: 'unavailable', p })}>{translate('os.un.button')}</Button>
                  </td>
                )}
              </tr>
            );
          })}
        </tbody>
      </table>
      <h2>{translate('om.rec.unavailTitle')}</h2>
      {arr<Json>(data.unavailable).length === 0 ? (
        <p>{translate('om.rec.unavailNone')}</p>
      ) : (
        <ul className="om-list" data-unavailable>
          {arr<Json>(data.unavailable).map((u) => {
            const weeks = weeksInWords(arr(u.weeks).map(Number));
            const name = str(u.name);
            const state = str(u.state) || 'asked';
            return (
              <li key={String(u.id)}>
                <strong>{name}</strong> · {str(obj(u.term)?.name)} · {weeks} · {translate('om.rec.recordedBy', { by: str(u.by), at: momentText(str(u.at)) })}{' '}
                <span className="om-tag">{translate(`om.rec.u.${state}`, { head })}</span>{' '}
                {data.mayOk === true && state === 'asked' && (
                  <>
                    <Button kind="primary" disabled={busy} onClick={() => void act(() => courseCalls.unavailableAnswer(u.id, true), translate('om.rec.okSaid', { name, weeks }))}>
                      {translate('om.rec.ok')}
                    </Button>
                    <Button disabled={busy} onClick={() => void act(() => courseCalls.unavailableAnswer(u.id, false), translate('om.rec.notNowSaid', { name, weeks }))}>
                      {translate('om.rec.notNow')}
                    </Button>
                  </>
                )}
                {mayEdit && (
                  <Button disabled={busy} onClick={() => void act(() => courseCalls.unavailableRemove(u.id), translate('om.rec.takenBack', { name }))}>
                    {translate('om.rec.takeBack')}
                  </Button>
                )}
              </li>
            );
          })}
        </ul>
      )}
      <p className="om-note">
        {from ? translate('om.rec.recordsFrom', { sha: str(from.sha).slice(0, 7), at: momentText(str(from.at)), by: str(from.by) }) : translate('om.rec.fromNone')}{' '}
        {translate('om.rec.noContactLede')}
      </p>
      {data.mayEdit !== true && <p className="om-note">{translate('om.rec.readOnly')}</p>}
      {data.mayEdit === true && narrow && <p className="om-note">{translate('om.ex.narrow')}</p>}
    </section>
  );
}
