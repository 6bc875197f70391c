// The catalogue: the programmes of the bulletins, this term's courses against them, the open questions about the
// bulletins and the term data, and (with the server's leave) the New courses screen.
import { useEffect, useState, type ReactNode } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Loading, ErrorLine } from '../../../frame/kit3';
import { $, loadCatalogue, type BoardData, type Question, type Words } from '../model';
import { Figures } from './parts';
import { catalogueTabs, firstProgramme, semesterRow } from './allotment';

type Cat = Awaited<ReturnType<typeof loadCatalogue>>;

export interface CatalogueProps {
  data: BoardData;
  w: Words;
  questions: Question[];
  mayAnswer: boolean;
  canNew: boolean;
  askedNew: boolean;
  newCourses: () => ReactNode;
  reload: () => Promise<void> | void;
}

export function CataloguePlace({ data, w, questions, mayAnswer, canNew, askedNew, newCourses, reload }: CatalogueProps) {
  const [cat, setCat] = useState<Cat | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const { tabs, first } = catalogueTabs(canNew, askedNew);
  const [tab, setTab] = useState(first);
  const [prog, setProg] = useState('');
  const [failed, setFailed] = useState<string | null>(null);
  const read = () =>
    loadCatalogue().then(
      (c) => (setCat(c), setProg((p) => p || firstProgramme(c.programmes.map((x) => x.id)))),
      (e) => setErr(errorText(e)),
    );
  useEffect(() => void read(), []);
  if (err) return <ErrorLine>{translate('tt.o.loadErr', { e: err })}</ErrorLine>;
  if (!cat) return <Loading />;
  const open = cat.conflicts.filter((q) => !questions.find((x) => x.id === q.id)?.done);
  const progWord = (label: string) => label.replace(/\bBDes\b/g, w.P('BDes')).replace(/\bMDes\b/g, w.P('MDes'));
  const p = cat.programmes.find((x) => x.id === prog) ?? null;
  const codes = [...new Set(data.sheet.offerings.map((o) => o.code))].sort();
  const tick = async (id: string, answered: boolean) => {
    try {
      await $.question(id, answered);
      setFailed(null);
      await reload();
      await read();
    } catch (e) {
      setFailed(errorText(e));
    }
  };
  const label = (t: string) => (t === 'courses' ? translate('ol.ca.tab.courses', { term: w.pack.term || translate('ol.ca.term') }) : t === 'questions' ? translate('ol.ca.tab.questions', { n: open.length }) : translate(`ol.ca.tab.${t}`));
  return (
    <section className="om-page" data-place="catalogue" data-tab={tab}>
      <h1>{translate('ol.ca.title')}</h1>
      <p>{translate('ol.ca.lede', { p: cat.programmes.length, n: cat.n_codes, f: cat.files.filter((f) => f.used).length })}</p>
      <div role="tablist" className="om-tabs">
        {tabs.map((t) => (
          <button key={t} type="button" role="tab" data-tab={t} aria-selected={tab === t} onClick={() => setTab(t)}>
            {label(t)}
          </button>
        ))}
      </div>
      {tab === 'progs' && (
        <>
          <label className="om-field">
            {translate('ol.ca.batch')}
            <select value={prog} onChange={(e) => setProg(e.target.value)}>
              {cat.programmes.map((x) => (
                <option key={x.id} value={x.id}>
                  {progWord(x.label || x.id)}
                </option>
              ))}
            </select>
          </label>
          {p && (
            <>
              <Figures
                rows={[
                  ['ol.ca.sems', String(p.semesters.length)],
                  ['ol.ca.total', p.total === null || p.total === undefined ? '—' : String(p.total)],
                  ['ol.ca.discs', String(p.disciplines)],
                  ['ol.ca.baskets', String(p.baskets)],
                ]}
              />
              <table className="om-holders" data-semesters>
                <thead>
                  <tr>
                    <th>{w.pack.term || translate('ol.ca.term')}</th>
                    <th>{translate('ol.ca.stated')}</th>
                    <th>{translate('ol.ca.sum')}</th>
                    <th>{translate('ol.ca.courses')}</th>
                  </tr>
                </thead>
                <tbody>
                  {p.semesters.map((s) => {
                    const r = semesterRow(s);
                    return (
                      <tr key={s.n}>
                        <td>{s.n}</td>
                        <td>{r.stated ?? '—'}</td>
                        <td>
                          {r.sum ?? '—'} {r.differs && <span className="om-tag asked">{translate('ol.ca.differs')}</span>}
                        </td>
                        <td>
                          {r.codes.join(', ')}
                          {r.more ? ` ${translate('ol.ca.more', { n: r.more })}` : ''}
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
              {typeof p.rules === 'string' && p.rules && <p className="om-note">{p.rules}</p>}
            </>
          )}
        </>
      )}
      {tab === 'courses' && (
        <table className="om-holders" data-courses>
          <thead>
            <tr>
              <th>{translate('tt.csv.code')}</th>
              <th>{translate('ol.ca.inTimetable')}</th>
              <th>{translate('ol.ca.inBulletins')}</th>
              <th>{translate('tt.csv.credits')}</th>
              <th>{translate('ol.ca.from')}</th>
            </tr>
          </thead>
          <tbody>
            {codes.map((code) => {
              const o = data.sheet.offerings.find((x) => x.code === code)!;
              const b = cat.byCode[code];
              const sheetC = typeof o.credit?.C === 'number' ? o.credit.C : null;
              const bulletinC = typeof b?.C === 'number' ? b.C : null;
              return (
                <tr key={code}>
                  <td>{code}</td>
                  <td>{o.title}</td>
                  <td>{b ? b.title : <span className="om-tag">{translate('ol.ca.notIn')}</span>}</td>
                  <td>{sheetC ?? bulletinC ?? '—'}</td>
                  <td>{sheetC !== null ? translate('ol.ca.fromSheet') : bulletinC !== null ? translate('ol.ca.fromBulletin') : '—'}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      {tab === 'questions' && (
        <>
          <p>{translate('ol.ca.qLede', { short: w.pack.short })}</p>
          {failed && (
            <ErrorLine>
              {translate('ol.al.notKept')} {failed}
            </ErrorLine>
          )}
          <ul className="om-list" data-questions>
            {cat.conflicts.map((q) => {
              const done = !!questions.find((x) => x.id === q.id)?.done;
              return (
                <li key={q.id}>
                  <label>
                    <input type="checkbox" checked={done} disabled={!mayAnswer} onChange={(e) => void tick(q.id, e.target.checked)} /> <span className="om-tag">{q.kind}</span>{' '}
                    {done ? <s>{q.text}</s> : q.text}
                  </label>
                </li>
              );
            })}
          </ul>
          {!mayAnswer && <p className="om-note">{translate('ol.ca.qOthers', { head: w.head })}</p>}
        </>
      )}
      {tab === 'new' && newCourses()}
    </section>
  );
}
