// Project rounds: every batch's review rounds and final jury in one table, for the timetable coordinator, the Head
// and the office.
import { useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { Loading, ErrorLine } from '../../../frame/kit3';
import { $, obj, str, type Json, type OfficeMe } from '../model';
import { errText, usePlaceTerm } from './BatchPlace';
import { allRoundLines, batchesWithout, datesText } from './rules';

export function RoundsPlace({ me, onTerm }: { me: OfficeMe; onTerm?: (key: string) => void }) {
  const term = usePlaceTerm(me, onTerm);
  const [data, setData] = useState<Json | null>(null);
  const [err, setErr] = useState<string | null>(null);
  useEffect(() => {
    if (!term) return;
    let live = true;
    $.allRounds(term).then(
      (a) => live && (setData(obj(a) ?? {}), setErr(null)),
      (e) => live && setErr(errText(e)),
    );
    return () => void (live = false);
  }, [term]);
  const name = str(obj(data?.term)?.name);
  const lines = data ? allRoundLines(data) : [];
  const missing = data ? batchesWithout(data) : [];
  return (
    <section className="ob-page" data-place="rounds">
      <h1>{translate('tt.b.roundsTab')}</h1>
      <p className="ob-sub">{[me.dept.short, name].filter(Boolean).join(' · ')}</p>
      {err ? (
        <ErrorLine>{translate('tt.b.err', { e: err })}</ErrorLine>
      ) : !data ? (
        <Loading />
      ) : (
        <>
          <p className="ob-lede">{translate('tt.b.cal.lede', { a: Number(data.set ?? 0), n: Number(data.of ?? 0) })}</p>
          {lines.length === 0 ? (
            <p>{translate('tt.b.cal.none')}</p>
          ) : (
            <table className="ob-table" data-all-rounds>
              <thead>
                <tr>
                  <th>{translate('tt.b.cal.when')}</th>
                  <th>{translate('tt.b.cal.batch')}</th>
                  <th>{translate('tt.b.cal.what')}</th>
                </tr>
              </thead>
              <tbody>
                {lines.map((l, i) => (
                  <tr key={i}>
                    <td>{datesText(l.starts, l.ends)}</td>
                    <td>{l.batch}</td>
                    <td>{l.kind === 'jury' ? translate('tt.b.p.jury') : translate('tt.b.p.round', { n: l.n })}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          {missing.length > 0 && Number(data.set ?? 0) < Number(data.of ?? 0) && <p className="ob-note">{translate('tt.b.cal.missing', { names: missing.join(', ') })}</p>}
        </>
      )}
    </section>
  );
}
