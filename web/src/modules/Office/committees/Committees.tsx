// Committees: the unit's meeting series (kind, seats, numbering, notice and correction periods) and the shared
// running number of the faculty and discipline meetings. The office edits them; everyone else reads them.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { Button, Dialog, DialogFoot, Loading, ErrorLine } from '../../../frame/kit3';
import { errText } from '../batch';
import {
  committeeCalls,
  decidesNewCourses,
  digitsOnly,
  formSavable,
  ownNumbers,
  seriesFields,
  seriesLine,
  startForm,
  type Committees as Answer,
  type Kind,
  type Seat,
  type Series,
  type SeriesForm,
} from './series';

export interface CommitteesReceipt {
  t: string;
  s?: string;
  colour?: 'danger' | 'live';
  stay?: boolean;
}

export interface CommitteesProps {
  unitShort: string;
  say: (r: CommitteesReceipt) => void;
  /** Opens the catalogue's decisions on new courses, when the Office offers it. */
  decisions?: () => void;
}

export function CommitteesPlace({ unitShort, say, decisions }: CommitteesProps) {
  const [data, setData] = useState<Answer | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const [next, setNext] = useState('');
  const [dlg, setDlg] = useState<{ series: Series | null } | null>(null);
  const [busy, setBusy] = useState(false);
  const read = useCallback(async () => {
    try {
      const a = await committeeCalls.committees();
      setData(a);
      setNext(a.nextNo === null ? '' : String(a.nextNo));
      setErr(null);
    } catch (e) {
      setErr(errText(e));
    }
  }, []);
  useEffect(() => void read(), [read]);

  const saveNumber = async () => {
    setBusy(true);
    try {
      const n = await committeeCalls.number(Number(next));
      await read();
      say({ t: translate('tt.m.cm.r.number', { n: n ?? next }), colour: 'live' });
    } catch (e) {
      say({ t: translate('tt.m.r.notDone'), s: errText(e), colour: 'danger', stay: true });
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="cm-page" data-place="committees">
      <div className="cm-headrow">
        <h1>{translate('tt.m.cm.title')}</h1>
        <p className="cm-note">{unitShort}</p>
        {data?.edit && <Button onClick={() => setDlg({ series: null })}>{translate('tt.m.cm.addBtn')}</Button>}
      </div>
      {err ? (
        <ErrorLine>{translate('tt.m.err', { e: err })}</ErrorLine>
      ) : !data ? (
        <Loading />
      ) : (
        <>
          <p>{translate(data.edit ? 'tt.m.cm.lede' : 'tt.m.cm.ledeRead')}</p>
          {data.series.length === 0 ? (
            <p>{translate('tt.m.cm.none')}</p>
          ) : (
            <div data-series-list>
              {data.series.map((s) => (
                <div key={s.id} className="cm-row" data-series={s.id}>
                  <strong>
                    {s.short} · {s.name}
                  </strong>
                  <span className={`cm-tag${s.ai ? ' is-ai' : ''}`}>{translate(s.ai ? 'tt.m.cm.aiOn' : 'tt.m.cm.aiOff')}</span>
                  {s.state === 'archived' && <span className="cm-tag">{translate('tt.m.cm.archived')}</span>}
                  <br />
                  <small>{seriesLine(s)}</small>
                  <div>
                    {decisions && decidesNewCourses(s) && <Button onClick={decisions}>{translate('tt.nc.decisionsOf', { short: s.short })}</Button>}
                    {data.edit && <Button onClick={() => setDlg({ series: s })}>{translate('tt.m.cm.change')}</Button>}
                  </div>
                </div>
              ))}
            </div>
          )}
          <div className="cm-card" data-numbering>
            <h2>{translate('tt.m.cm.numberTitle')}</h2>
            <p>{translate('tt.m.cm.numberWord')}</p>
            {data.edit ? (
              <div className="cm-field">
                <label className="cm-field">
                  {translate('tt.m.cm.nextField')}
                  <input inputMode="numeric" value={next} data-next-number onChange={(e) => setNext(digitsOnly(e.target.value))} />
                </label>
                <Button kind="primary" disabled={busy || next === ''} onClick={() => void saveNumber()}>
                  {translate('tt.m.cm.save')}
                </Button>
              </div>
            ) : (
              <p>{data.nextNo === null ? translate('tt.m.cm.numberNone') : translate('tt.m.cm.numberIs', { n: data.nextNo })}</p>
            )}
            <p className="cm-note">{translate('tt.m.cm.assume')}</p>
          </div>
          <p className="cm-note">{translate('tt.m.cm.rule')}</p>
        </>
      )}
      {dlg && data && (
        <SeriesDialog
          data={data}
          series={dlg.series}
          close={() => setDlg(null)}
          done={(short) => {
            setDlg(null);
            say({ t: translate(dlg.series ? 'tt.m.cm.r.changed' : 'tt.m.cm.r.added', { short }), colour: 'live' });
            void read();
          }}
        />
      )}
    </section>
  );
}

const SEATS: [Seat, string][] = [
  ['none', 'tt.m.cm.seat.none'],
  ['member', 'tt.m.cm.seat.member'],
  ['chair', 'tt.m.cm.seat.chair'],
  ['secretary', 'tt.m.cm.seat.secretary'],
];

function SeriesDialog({ data, series, close, done }: { data: Answer; series: Series | null; close: () => void; done: (short: string) => void }) {
  const [f, setF] = useState<SeriesForm>(() => startForm(series, data.series, data.kinds));
  const [saving, setSaving] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const set = (patch: Partial<SeriesForm>) => setF((x) => ({ ...x, ...patch }));
  const digits = (k: 'nextOwn' | 'notice' | 'cutoff' | 'fix') => ({ value: f[k], inputMode: 'numeric' as const, onChange: (e: { target: { value: string } }) => set({ [k]: digitsOnly(e.target.value) }) });
  const save = async () => {
    setSaving(true);
    setErr(null);
    try {
      const fields = seriesFields(f, series);
      if (series) await committeeCalls.seriesEdit(series.id, fields);
      else await committeeCalls.seriesAdd(f.kind, fields);
      done(f.short.trim());
    } catch (e) {
      setErr(errText(e));
    } finally {
      setSaving(false);
    }
  };
  return (
    <Dialog title={series ? translate('tt.m.cm.changeOf', { short: series.short }) : translate('tt.m.cm.add')}>
      <div data-series-dialog>
        {!series && (
          <label className="cm-field">
            {translate('tt.m.cm.kind')}
            <select value={f.kind} onChange={(e) => set({ kind: e.target.value as Kind })}>
              {data.kinds.map((k) => (
                <option key={k} value={k}>
                  {translate(`tt.m.cm.k.${k}`)}
                </option>
              ))}
            </select>
          </label>
        )}
        {!series && <p className="cm-note">{translate(`tt.m.cm.kw.${f.kind}`)}</p>}
        <label className="cm-field">
          {translate('tt.m.cm.name')}
          <input value={f.name} maxLength={120} data-field="name" onChange={(e) => set({ name: e.target.value })} />
        </label>
        <label className="cm-field">
          {translate('tt.m.cm.short')}
          <input value={f.short} maxLength={30} data-field="short" onChange={(e) => set({ short: e.target.value })} />
          <small>{translate('tt.m.cm.shortHint')}</small>
        </label>
        {f.kind === 'discipline' && (
          <label className="cm-field">
            {translate('tt.m.cm.programme')}
            <input value={f.programme} maxLength={60} list="cm-programmes" onChange={(e) => set({ programme: e.target.value })} />
            <datalist id="cm-programmes">
              {data.programmes.map((p) => (
                <option key={p} value={p} />
              ))}
            </datalist>
          </label>
        )}
        {ownNumbers(f.kind, series) && (
          <label className="cm-field">
            {translate('tt.m.cm.nextOwn')}
            <input {...digits('nextOwn')} data-field="nextOwn" />
            <small>{translate('tt.m.cm.nextOwnHint')}</small>
          </label>
        )}
        <label className="cm-field">
          {translate('tt.m.cm.notice')}
          <input {...digits('notice')} />
        </label>
        <label className="cm-field">
          {translate('tt.m.cm.cutoff')}
          <input {...digits('cutoff')} />
        </label>
        <label className="cm-field">
          {translate('tt.m.cm.fix')}
          <input {...digits('fix')} />
        </label>
        <fieldset>
          <legend>{translate('tt.m.cm.seats')}</legend>
          {f.kind === 'dfm' ? (
            <p className="cm-note">{translate('tt.m.cm.seatsDfm')}</p>
          ) : (
            <>
              <p className="cm-note">{translate('tt.m.cm.seatsWord')}</p>
              <div className="cm-seats" data-seats>
                {data.people.map((p) => (
                  <label key={p.pid} className="cm-field">
                    {translate('tt.m.cm.seatOf', { name: p.name })}
                    <select value={f.seats[p.pid] ?? 'none'} data-seat={p.pid} onChange={(e) => set({ seats: { ...f.seats, [p.pid]: e.target.value as Seat } })}>
                      {SEATS.map(([v, k]) => (
                        <option key={v} value={v}>
                          {translate(k)}
                        </option>
                      ))}
                    </select>
                  </label>
                ))}
              </div>
            </>
          )}
        </fieldset>
        {err && (
          <ErrorLine className="cm-bad">
            {err}
          </ErrorLine>
        )}
      </div>
      <DialogFoot>
        <button type="button" className="sec-act" data-dismiss onClick={close}>
          {translate('tt.m.cm.cancel')}
        </button>
        <Button kind="primary" disabled={saving || !formSavable(f)} onClick={() => void save()}>
          {translate('tt.m.cm.save')}
        </Button>
      </DialogFoot>
    </Dialog>
  );
}
