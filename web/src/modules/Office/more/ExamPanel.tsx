// The board's exam layer panel: the institute's end-sem window, the exam checks the Head sees before publishing,
// and each batch's courses with the exam they end in, set here by those who may.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button, ErrorLine } from '../../../frame/kit3';
import { $, dateText, type OfficeMe } from '../model';
import { courseCalls } from './calls';
import { undoIdOf } from './parts';
import { batchOrder, checkCount, examWords, juryStart, kindKey, readExams, type ExamEntry, type ExamsAnswer } from './exams';

export interface ExamPanelProps {
  me: OfficeMe;
  /** The draft shown: "pub" when read-only, else the active draft. */
  draft: string;
  lanes: string[];
  readOnly: boolean;
  narrow: boolean;
  wk: (n: number) => string;
  /** Reloads the Office after a change, so the board's marks follow. */
  reload: () => void;
}

const weeksText = (e: ExamEntry) =>
  e.w === null || e.we === null
    ? translate('om.ex.notPlaced')
    : e.w === e.we
      ? translate('om.ex.week', { w: e.w })
      : translate('om.ex.weeks', { a: e.w, b: e.we });

export function ExamPanel({ me, draft, lanes, readOnly, narrow, wk, reload }: ExamPanelProps) {
  const [data, setData] = useState<ExamsAnswer | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [said, setSaid] = useState<{ ok: boolean; t: string; undo?: string | null } | null>(null);
  const read = useCallback(async () => {
    try {
      setData(readExams(await courseCalls.exams(draft)));
      setErr(null);
    } catch (e) {
      setErr(errorText(e));
    }
  }, [draft]);
  useEffect(() => void read(), [read]);

  if (err) return <ErrorLine>{translate('om.ex.readErr', { e: err })}</ErrorLine>;
  if (!data) return null;
  const head = me.words.head;
  const mayChange = !narrow && data.may === true && !readOnly;
  const set = async (e: ExamEntry, kind: string | null, week?: number) => {
    setBusy(true);
    const d = draft === 'B' ? 'B' : 'A';
    try {
      const a = await courseCalls.setExam({ off: e.off, kind, ...(kind === 'jury' ? { week: week ?? juryStart(e) } : {}), draft: d });
      const what = kindKey({ kind: kind as ExamEntry['kind'], week: kind === 'jury' ? (week ?? juryStart(e)) : null });
      setSaid({ ok: true, t: `${e.code}: ${translate(what.key, what.vars)}`, undo: undoIdOf(a) });
      await read();
      reload();
    } catch (x) {
      setSaid({ ok: false, t: `${translate('om.notChanged')} ${errorText(x)}` });
    } finally {
      setBusy(false);
    }
  };
  const undo = async (id: string) => {
    setSaid(null);
    await $.undo(id).catch(() => undefined);
    await read();
    reload();
  };
  const n = checkCount(data);
  const total = data.exams.length;
  return (
    <section className="om-exams" data-exam-panel>
      <h2>{translate('om.ex.title')}</h2>
      <p>{translate('om.ex.lede')}</p>
      <p>{data.endsem ? translate('om.ex.window', { from: dateText(data.endsem.start), to: dateText(data.endsem.end) }) : translate('om.ex.noWindow')}</p>
      <p>
        <strong>{n > 0 ? translate('om.ex.checksN', { n }) : translate('om.ex.noChecks')}</strong>
      </p>
      {n > 0 && (
        <ul className="om-list" data-exam-checks>
          {data.checks.unset > 0 && <li className="om-warn">{translate('om.ex.unset', { n: data.checks.unset, of: total })}</li>}
          {data.checks.items.map((i, k) => {
            const w = examWords(i, wk);
            return (
              <li key={k} className="om-warn">
                {translate(w.key, w.vars)}
              </li>
            );
          })}
        </ul>
      )}
      {n > 0 && <p className="om-note">{translate('om.ex.headSees', { head })}</p>}
      {data.may !== true && data.may && <p role="note">{data.may}</p>}
      {data.may === true && narrow && <p role="note">{translate('om.ex.narrow')}</p>}
      {said && (
        <p role={said.ok ? 'status' : 'alert'}>
          {said.t} {said.undo && <Button onClick={() => void undo(said.undo!)}>{translate('om.undo')}</Button>}
        </p>
      )}
      {batchOrder(lanes, data.exams).map((b) => (
        <section key={b} data-exam-batch={b}>
          <h3>{b}</h3>
          <ul className="om-list">
            {data.exams
              .filter((e) => e.groups.includes(b))
              .map((e) => {
                const others = e.groups.filter((g) => g !== b);
                const k = kindKey(e);
                return (
                  <li key={e.off} data-exam={e.off}>
                    {[`${e.code} · ${e.title}`, weeksText(e), others.length ? translate('om.ex.with', { list: others.join(', ') }) : '', e.by ? translate('om.ex.setBy', { by: e.by }) : '']
                      .filter(Boolean)
                      .join(' · ')}{' '}
                    {mayChange && e.may ? (
                      <>
                        <select aria-label={translate('om.ex.kind')} disabled={busy} value={e.kind ?? ''} onChange={(x) => void set(e, x.target.value || null)}>
                          <option value="">{translate('om.ex.kindUnset')}</option>
                          <option value="endsem">{translate('om.ex.kindEndsem')}</option>
                          <option value="jury">{translate('om.ex.juryChoice')}</option>
                          <option value="none">{translate('om.ex.kindNone')}</option>
                        </select>
                        {e.kind === 'jury' && (
                          <select aria-label={translate('om.ex.juryWeek')} disabled={busy} value={String(e.week ?? '')} onChange={(x) => void set(e, 'jury', Number(x.target.value))}>
                            {data.weeks.map((w) => (
                              <option key={w.n} value={w.n}>
                                {translate(w.inTerm ? 'om.ex.weekOpt' : 'om.ex.weekAfter', { n: w.n, d: dateText(w.start) })}
                              </option>
                            ))}
                          </select>
                        )}
                      </>
                    ) : (
                      <span className="om-tag">
                        {e.kind === 'endsem' || e.kind === 'jury' ? 'E ' : ''}
                        {translate(k.key, k.vars)}
                      </span>
                    )}
                  </li>
                );
              })}
          </ul>
        </section>
      ))}
      {total === 0 && <p>{translate('om.ex.none')}</p>}
    </section>
  );
}
