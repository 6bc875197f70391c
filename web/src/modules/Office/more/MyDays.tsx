// My days: a visiting teacher's payable days for a term, line by line and month by month, with the batches' checks
// and whether the office sent the month to accounts.
import { useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button } from '../../../frame/kit3';
import { $, arr, momentText, obj, str, type Json, type OfficeMe } from '../model';
import { daysWords, monthName, visitLineText } from '../batch';
import { TermChoice, SaidLine, undoIdOf, type Said } from './parts';
import { batchCheckKey, dayTerms, firstMonth, monthEnd, visitingHere } from './myPage';

export function MyDays({ me, onFound }: { me: OfficeMe; onFound: (found: boolean) => void }) {
  const [read, setRead] = useState<{ key: string; name: string; days: Json }[] | null>(null);
  const [term, setTerm] = useState('');
  const [month, setMonth] = useState('');
  const [wrong, setWrong] = useState<string | null>(null);
  const [said, setSaid] = useState<Said>(null);
  useEffect(() => {
    let live = true;
    void (async () => {
      const terms = arr<Json>(obj(await $.termsList().catch(() => null))?.terms);
      const keys = dayTerms(terms, me.today, me.term.id);
      const days = await Promise.all(keys.map((k) => $.myDays(k).then(obj, () => null)));
      if (!live) return;
      const kept = keys.map((key, i) => ({ key, name: str(terms.find((t) => str(t.key) === key)?.name) || key, days: days[i] ?? null })).filter((x) => visitingHere(x.days));
      setRead(kept as { key: string; name: string; days: Json }[]);
      setTerm(kept[0]?.key ?? '');
      onFound(kept.length > 0);
    })();
    return () => void (live = false);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- read once for the page's identity
  }, [me]);
  const shown = read?.find((r) => r.key === term)?.days ?? null;
  const months = arr<Json>(shown?.months);
  useEffect(() => setMonth(firstMonth(months, me.today)), [shown]); // eslint-disable-line react-hooks/exhaustive-deps
  if (!read) return null;
  if (!shown) return <p>{translate('ol.md.none')}</p>;
  const m = months.find((x) => str(x.month) === month) ?? null;
  const mName = monthName(month);
  const contract = obj(shown.contract);
  const limit = typeof contract?.perMonth === 'number' ? contract.perMonth : null;
  const sendWrong = async () => {
    try {
      const a = await $.visitWrong(month, wrong!.trim(), null, term);
      setWrong(null);
      const u = undoIdOf(a);
      setSaid({ ok: true, t: translate('tt.md.wrongRc'), s: translate('ol.md.wrongSub'), ...(u ? { undo: () => void $.undo(u).then(() => setSaid(null)) } : {}) });
    } catch (e) {
      setSaid({ ok: false, t: translate('om.notDone'), s: errorText(e) });
    }
  };
  return (
    <section data-my-days>
      <TermChoice terms={read.map((r) => ({ key: r.key, name: r.name }))} value={term} onChange={setTerm} />
      <h2>{translate('ol.md.total', { n: daysWords(shown.total) })}</h2>
      <p className="om-note">{translate('ol.md.lede')}</p>
      <ul className="om-list">
        {arr<Json>(shown.lines).map((l, i) => (
          <li key={str(l.key) || i}>
            {visitLineText(l)} · <strong>{daysWords(l.payable ?? l.days)}</strong>
          </li>
        ))}
      </ul>
      {typeof shown.over === 'number' && shown.over > 0 && <p className="om-warn">{translate('ol.md.over', { n: shown.over })}</p>}
      {typeof shown.afterTenure === 'number' && shown.afterTenure > 0 && (
        <p className="om-warn">{translate('ol.md.afterTenure', { n: shown.afterTenure, when: str(shown.tenureUntil) })}</p>
      )}
      <h3>{translate('ol.md.byMonth')}</h3>
      {months.length > 0 && (
        <label className="om-field">
          {translate('ol.md.month')}
          <select value={month} onChange={(e) => setMonth(e.target.value)} data-days-month>
            {months.map((x) => (
              <option key={str(x.month)} value={str(x.month)}>
                {monthName(str(x.month))}
              </option>
            ))}
          </select>
        </label>
      )}
      {m && (
        <div className="om-cell" data-days-of={month}>
          <p>
            <strong>{contract ? translate('ol.md.paid', { month: mName, n: daysWords(m.paid ?? 0) }) : translate('ol.md.noContract', { month: mName })}</strong>
          </p>
          {arr<Json>(m.paidFrom).length ? (
            <ul className="om-list">
              {arr<Json>(m.paidFrom).map((p, i) => (
                <li key={i}>
                  {str(p.code)} · {str(p.from) === month ? translate('ol.md.workIn', { month: monthName(str(p.from)) }) : translate('ol.md.carried', { month: monthName(str(p.from)) })} ·{' '}
                  {daysWords(p.days)}
                </li>
              ))}
            </ul>
          ) : (
            <p>{translate('ol.md.nothingPaid', { month: mName })}</p>
          )}
          {typeof m.carriedOut === 'number' && m.carriedOut > 0 && (
            <p>{limit !== null ? translate('ol.md.aboveLimit', { lim: limit, n: m.carriedOut }) : translate('ol.md.aboveNoLimit', { n: m.carriedOut })}</p>
          )}
          {arr<Json>(m.batches).map((b) => (
            <p key={str(b.name)} className="om-note">
              {translate(batchCheckKey(str(b.state)), { batch: str(b.name), when: b.at ? momentText(str(b.at)) : '' })}
            </p>
          ))}
          <p>{translate(monthEnd(m), { month: mName })}</p>
          {wrong === null ? (
            <Button onClick={() => setWrong('')}>{translate('ol.md.wrong')}</Button>
          ) : (
            <div className="om-writer">
              <label className="om-field" style={{ flexBasis: '100%' }}>
                {translate('ol.md.whatWrong')}
                <textarea maxLength={1000} value={wrong} onChange={(e) => setWrong(e.target.value)} />
              </label>
              <p className="om-note">{translate('ol.md.wrongNote')}</p>
              <Button kind="primary" disabled={!wrong.trim()} onClick={() => void sendWrong()}>
                {translate('ol.md.send')}
              </Button>
              <Button onClick={() => setWrong(null)}>{translate('om.cancel')}</Button>
            </div>
          )}
        </div>
      )}
      <SaidLine said={said} />
      <details>
        <summary>{translate('ol.md.how')}</summary>
        <p className="om-note">{translate('ol.md.howText', { per: obj(shown.rules)?.perCredit ?? '—' })}</p>
      </details>
    </section>
  );
}
