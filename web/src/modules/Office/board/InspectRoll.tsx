// The inspector on the start of the next term: its weeks and dates to confirm, read as a dry run, then begun.
import { useEffect, useReducer } from 'react';
import { translate } from '../../../i18n/lang';
import { Button, ErrorLine } from '../../../frame/kit3';
import { $, dateRange } from '../model';
import { errText } from './controller';
import { ROLL_START, rollReducer, rollUndo, type RollAnswer } from './inspectorModel';
import type { C } from './useOffice';

export function RollView({ c }: { c: C }) {
  const next = c.nextTerm;
  const [{ dry, err, busy }, dispatch] = useReducer(rollReducer, ROLL_START);
  useEffect(() => {
    if (!next) return;
    let live = true;
    $.startTerm(next.key, true).then(
      (a) => live && dispatch({ kind: 'dry', answer: (a ?? {}) as RollAnswer }),
      (e: unknown) => live && dispatch({ kind: 'failed', err: errText(e) }),
    );
    return () => void (live = false);
  }, [next]);
  if (!next) return null;
  const s = c.snapshot!;
  const name = dry?.term?.name || next.name;
  const weeks = dry?.weeks ?? [];
  const start = async () => {
    dispatch({ kind: 'starting' });
    try {
      const a = ((await $.startTerm(next.key, false)) ?? {}) as RollAnswer;
      c.setInsp(null);
      const undo = rollUndo(a);
      c.say({
        t: translate('tt.ro.started', { term: name, n: weeks.length }),
        s: translate('tt.ro.next'),
        undo:
          undo !== null
            ? async () => {
                await $.undo(undo);
                await c.load();
                return translate('tt.ro.takenBack', { term: name });
              }
            : undefined,
      });
    } catch (e) {
      dispatch({ kind: 'failed', err: errText(e) });
    }
  };
  const gateWhy = c.can('term') === true ? '' : s.w.gate(c.can('term'));
  return (
    <>
      <h2>{translate('tt.ro.title', { term: name })}</h2>
      <p>{translate('tt.ro.lede')}</p>
      {err && <ErrorLine>{err}</ErrorLine>}
      {dry && (
        <>
          <h3>{translate('tt.ro.weeks', { n: weeks.length, from: dry.term?.start ?? '', to: dry.term?.end ?? '' })}</h3>
          <ul>
            {weeks.map((w) => (
              <li key={w.n}>
                {s.w.wk(w.n)} · {dateRange(w.start, w.end)} · {w.days !== null ? translate('tt.bd.days', { n: w.days }) : translate('tt.ro.noDays')}
                {(w.hol ?? []).map((h) => ` · ${h.t}`).join('')}
                {w.note ? ` · ${w.note}` : ''}
              </li>
            ))}
          </ul>
          {dry.midsemAllow && <p>{translate('tt.ro.midsem', { allow: dry.midsemAllow.join(', ') || '—' })}</p>}
          {(dry.toConfirm ?? []).length > 0 && (
            <>
              <h3>{translate('tt.ro.toConfirm')}</h3>
              <ul>
                {dry.toConfirm!.map((x, i) => (
                  <li key={i}>
                    {x.t} · {x.d}
                    {typeof x.week === 'number' ? ` (${s.w.wk(x.week)})` : ''}: {x.why}
                  </li>
                ))}
              </ul>
            </>
          )}
        </>
      )}
      <span title={gateWhy}>
        <Button kind="primary" disabled={!dry || busy || !!gateWhy} onClick={() => void start()}>
          {translate('tt.ro.title', { term: name })}
        </Button>
      </span>
    </>
  );
}
