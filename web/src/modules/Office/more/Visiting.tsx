// Visiting days: each month's days payable to visiting teachers, worked out on the server; batch coordinators check
// their lines, the office marks the month sent and exports the sheet for accounts.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button, confirmDialog, ErrorLine } from '../../../frame/kit3';
import { $, arr, dateText, momentText, obj, str, type Json, type OfficeMe } from '../model';
import { batchStateKey, contractText, daysText, sentWithout, unchecked, visitTerms, withoutRow } from './visiting';
import { saveServerNamed } from './files';
import { SaidLine, TermChoice, undoIdOf, type Said } from './parts';
import { VisitQueries } from './VisitingQueries';

export function VisitingPlace({ me }: { me: OfficeMe }) {
  const [month, setMonth] = useState<string | null>(null);
  const [terms, setTerms] = useState<Json[]>([]);
  const [term, setTerm] = useState(me.term.id);
  const [data, setData] = useState<Json | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [said, setSaid] = useState<Said>(null);
  const office = me.roles.includes('office') || me.role === 'office';

  useEffect(() => {
    void $.termsList().then(
      (a) => setTerms(visitTerms(arr<Json>(obj(a)?.terms), me.today)),
      () => setTerms([]),
    );
  }, [me.today]);
  const read = useCallback(async () => {
    try {
      const d = obj(await $.visitMonth(month, term)) ?? {};
      setData(d);
      setErr(null);
    } catch (e) {
      setErr(errorText(e));
    }
  }, [month, term]);
  useEffect(() => void read(), [read]);

  const act = async (call: () => Promise<unknown>, t: string, s?: string) => {
    setBusy(true);
    try {
      const a = obj(await call()) ?? {};
      const id = undoIdOf(a);
      setSaid({ ok: true, t, s, ...(id ? { undo: () => void $.undo(id).then(read, read).then(() => setSaid(null)) } : {}) });
    } catch (e) {
      setSaid({ ok: false, t: translate('om.notDone'), s: errorText(e) });
    } finally {
      setBusy(false);
      await read();
    }
  };
  const exportSheet = async (m: string) => {
    try {
      const sheet = obj(await $.visitSheet(m, term)) ?? {};
      const path = await saveServerNamed(str(sheet.filename) || `visiting-days-${m}.csv`, str(sheet.csv));
      setSaid({ ok: true, t: translate('om.vd.sheetSaved', { n: arr(sheet.rows).length || Number(sheet.rows ?? 0) }), s: path });
    } catch (e) {
      setSaid({ ok: false, t: translate('om.notDone'), s: errorText(e) });
    }
  };

  if (err) return <ErrorLine>{err}</ErrorLine>;
  if (!data) return null;
  const m = str(data.month);
  const name = str(data.monthName) || m;
  const sent = obj(data.sent);
  const rows = arr(data.rows).map(obj).filter((r): r is Json => r !== null);
  const waiting = unchecked(data);
  const without = withoutRow(data);
  const withoutNames = sent ? sentWithout(sent) : '';
  const sendWithout = async () => {
    if (!without) return;
    const vars = { month: name, batches: without.batches };
    if (!(await confirmDialog(`${translate('os.vd.withoutQ', vars)} ${translate('os.vd.withoutText', vars)}`, translate('os.vd.sendIt')))) return;
    await act(() => $.visitSent(m, true, term), translate('os.vd.markedWithout', vars), translate('om.vd.markedLine'));
  };
  return (
    <section className="om-page" data-place="visit">
      <h1>{translate('om.vd.title')}</h1>
      <TermChoice
        terms={terms}
        value={term}
        onChange={(k) => {
          setTerm(k);
          setMonth(null);
        }}
      />
      <label className="om-field">
        {translate('om.vd.month')}
        <select value={m} onChange={(e) => setMonth(e.target.value)}>
          {arr<Json>(data.months).map((x) => (
            <option key={str(x.month)} value={str(x.month)}>
              {str(x.month)}
              {x.state === 'sent' ? ` · ${translate('om.vd.b.sent')}` : x.state === 'again' ? ` · ${translate('om.vd.checkAgain')}` : ''}
            </option>
          ))}
        </select>
      </label>
      {rows.length === 0 ? (
        <p>{translate('om.vd.none', { month: name })}</p>
      ) : (
        <table className="om-holders" data-visit-rows>
          <thead>
            <tr>
              <th>{translate('om.ro.name')}</th>
              <th>{translate('om.vd.lines', { month: name })}</th>
              <th>{translate('om.vd.paid', { month: name })}</th>
              <th>{translate('om.vd.byBatch')}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => {
              const c = contractText(r.contract);
              const paid = r.paid === null || r.paid === undefined ? null : daysText(r.paid);
              return (
                <tr key={str(r.name)}>
                  <td>
                    {str(r.name)}
                    <br />
                    <small>{translate(c.key, c.vars)}</small>
                  </td>
                  <td>
                    {arr<Json>(r.lines).map((l, i) => {
                      const d = daysText(l.days);
                      return (
                        <div key={i}>
                          {[str(l.code), str(l.title)].filter(Boolean).join(' ')} · {translate(d.key, d.vars)}
                        </div>
                      );
                    })}
                  </td>
                  <td>{paid ? translate(paid.key, paid.vars) : '—'}</td>
                  <td>
                    {arr<Json>(r.batches).map((b) => (
                      <span key={str(b.id)} className="om-tag">
                        {str(b.name)}: {translate(batchStateKey(b.state))}
                      </span>
                    ))}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      {sent ? (
        <>
          <p>{translate(withoutNames ? 'os.vd.sentByWithout' : 'om.vd.sentBy', { month: name, by: str(sent.by), when: momentText(str(sent.at)), batches: withoutNames })}</p>
          {office && <Button onClick={() => void exportSheet(m)}>{translate('om.vd.export')}</Button>}
        </>
      ) : office ? (
        <>
          <Button kind="primary" disabled={busy || data.canSend !== true} onClick={() => void act(() => $.visitSent(m, false, term), translate('om.vd.marked', { month: name }), translate('om.vd.markedLine'))}>
            {translate('om.vd.markSent', { month: name })}
          </Button>
          <p className="om-note">{data.canSend === true ? translate('om.vd.allChecked', { month: name }) : str(data.canSend)}</p>
          {waiting.map((b) => (
            <Button key={str(b.id)} disabled={busy || !!b.remindedAt} onClick={() => void act(() => $.visitRemind(m, str(b.id), term), translate('om.vd.reminded', { batch: str(b.name) }))}>
              {b.remindedAt ? translate('om.vd.remindedAt', { batch: str(b.name), when: momentText(str(b.remindedAt)) }) : translate('om.vd.remind', { batch: str(b.name) })}
            </Button>
          ))}
          {without && (
            <div data-send-without>
              <Button disabled={busy || !without.open} onClick={() => void sendWithout()}>
                {translate('os.vd.sendWithout', { batches: without.batches })}
              </Button>
              <p className="om-note">{translate(without.line.key, { ...without.line.vars, date: dateText(str(without.line.vars.date)) })}</p>
            </div>
          )}
        </>
      ) : (
        <p className="om-note">{translate('om.vd.officeMarks')}</p>
      )}
      <VisitQueries data={data} monthName={name} office={office} busy={busy} act={(call, t) => void act(call, t)} term={term} />
      <SaidLine said={said} />
    </section>
  );
}
