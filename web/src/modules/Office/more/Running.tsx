// Running courses: code, credits and teacher of every course of the next term for the institute's academic office,
// with its deadline and the sheet the office sends.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { saveOfficeExport } from '../../../frame/exports';
import { Button, Loading, ErrorLine } from '../../../frame/kit3';
import { $, arr, dateText, gate, obj, str, whoOf, type Json, type OfficeMe } from '../model';
import { SaidLine, type Said } from './parts';
import { fullDate, runningCsv, runningName } from './lists';
import { useCurrentTerm } from './CourseLists';

function DeadlineDialog({ value, save, close }: { value: string; save: (d: string | null) => void; close: () => void }) {
  const [d, setD] = useState(value);
  return (
    <section className="om-form om-cell" role="dialog" aria-label={translate('ol.rc.setDeadline')} data-deadline-dialog>
      <h3>{translate('ol.rc.setDeadline')}</h3>
      <label className="om-field">
        {translate('ol.rc.date')}
        <input type="date" value={d} onChange={(e) => setD(e.target.value)} data-field="deadline" />
      </label>
      <div className="om-acts">
        <Button onClick={() => save(null)}>{translate('ol.rc.noDate')}</Button>
        <Button onClick={close}>{translate('om.cancel')}</Button>
        <Button kind="primary" disabled={!fullDate(d)} onClick={() => save(d)}>
          {translate('ol.ch.save')}
        </Button>
      </div>
    </section>
  );
}

export function RunningPlace({ me, narrow }: { me: OfficeMe; narrow: boolean }) {
  const term = useCurrentTerm(me.today);
  const key = str(term?.cur?.key);
  const [data, setData] = useState<Json | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const [said, setSaid] = useState<Said>(null);
  const [dialog, setDialog] = useState(false);
  const reread = useCallback(async () => {
    if (!key) return;
    try {
      setData(obj(await $.running(key)) ?? {});
      setErr(null);
    } catch (e) {
      setErr(errorText(e));
    }
  }, [key]);
  useEffect(() => void reread(), [reread]);
  if (!term) return <Loading />;
  const termName = str(obj(data?.term)?.name) || str(term.cur?.name);
  const may = gate(whoOf(me), 'export');
  const exportIt = async () => {
    const rows = arr<Json>(data?.rows);
    try {
      const path = await saveOfficeExport(runningName(me.dept.short, str(obj(data?.term)?.key) || key), runningCsv(rows, translate));
      setSaid({ ok: true, t: translate('tt.o.exported', { n: rows.length }), s: path });
    } catch (e) {
      setSaid({ ok: false, t: translate('tt.o.notExported'), s: errorText(e) });
    }
  };
  const saveDeadline = async (d: string | null) => {
    try {
      await $.runningDeadline(key, d as string);
      setDialog(false);
      setSaid({ ok: true, t: d ? translate('ol.rc.deadlineSet', { d: dateText(d) }) : translate('ol.rc.deadlineCleared') });
      await reread();
    } catch (e) {
      setSaid({ ok: false, t: translate('om.notDone'), s: errorText(e) });
    }
  };
  const counts = (obj(data?.counts) ?? {}) as Json;
  const waiting = arr<string>(obj(data?.lists)?.waiting).map(String);
  const rows = arr<Json>(data?.rows);
  const office = me.can.office === true;
  return (
    <section className="om-page" data-place="running">
      <h1>{translate('ol.rc.title')}</h1>
      <p>{[me.dept.short, termName].filter(Boolean).join(' · ')}</p>
      {!narrow && term.cur && (
        <div className="om-acts">
          {office && <Button onClick={() => setDialog(true)}>{translate('ol.rc.setDeadline')}…</Button>}
          <Button disabled={may !== true || !data} onClick={() => void exportIt()} data-export-running>
            {translate('ol.rc.export')}
          </Button>
          {may !== true && <span className="om-note">{translate('ol.rc.noExport')}</span>}
        </div>
      )}
      {dialog && <DeadlineDialog value={str(data?.deadline)} save={(d) => void saveDeadline(d)} close={() => setDialog(false)} />}
      <SaidLine said={said} />
      {!term.cur ? (
        <p>{translate('ol.rc.noTerm')}</p>
      ) : err ? (
        <ErrorLine>{translate('ol.rc.readErr', { e: err })}</ErrorLine>
      ) : !data ? (
        <Loading />
      ) : (
        <>
          <p>{translate('ol.rc.lede', { term: termName, due: data.deadline ? dateText(str(data.deadline)) : translate('ol.rc.fromOffice') })}</p>
          <p data-counts>{translate('ol.rc.counts', { ready: counts.ready ?? 0, code: counts.code ?? 0, teacher: counts.teacher ?? 0, list: counts.list ?? 0 })}</p>
          <p>{waiting.length ? translate('ol.rc.waitingLists', { list: waiting.join(', ') }) : translate('ol.rc.allAgreed')}</p>
          {rows.length === 0 ? (
            <p>{translate('ol.rc.none', { term: termName })}</p>
          ) : (
            <table className="om-holders" data-running>
              <thead>
                <tr>
                  {['tt.csv.code', 'tt.csv.course', 'tt.csv.credits', 'ol.rc.teacher', 'ol.csv.batches', 'ol.csv.state'].map((k) => (
                    <th key={k}>{translate(k)}</th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {rows.map((r, i) => {
                  const teachers = arr<string>(r.teachers).map(String);
                  const state = str(r.state, 'list');
                  return (
                    <tr key={i} data-row={str(r.code) || str(r.title)}>
                      <td>{str(r.code) || translate('ol.rc.noCode')}</td>
                      <td>
                        {str(r.title)}
                        {r.isNew === true ? ` · ${translate('ol.rc.new', { c: str(r.committee) })}` : ''}
                      </td>
                      <td>{r.credits === null || r.credits === undefined ? '—' : String(r.credits)}</td>
                      <td>{teachers.length ? teachers.join(', ') : translate('ol.l.noTeacher')}</td>
                      <td>{arr<string>(r.batches).map(String).join(', ')}</td>
                      <td>
                        <span className={`om-tag ${state === 'ready' ? 'confirmed' : ''}`}>{translate(`ol.rc.state.${state}`)}</span>
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          )}
          <p className="om-note">{translate('ol.rc.foot')}</p>
        </>
      )}
    </section>
  );
}
