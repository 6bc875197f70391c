// New courses: the committee decisions on courses that are not in the institute's catalogue, and their codes once
// approved. The office records them; everyone else reads them here.
import { useState } from 'react';
import { translate, translateCount } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button, ErrorLine } from '../../../frame/kit3';
import { $, arr, momentText, obj, str, type Json, type OfficeMe } from '../model';
import { courseCalls } from './calls';
import { committeeSentence, decisionBody, decisionRefusal, decisionRows, goesToKey, meetingLine, meetingNumber, meetingsOffered, stateWords, type Decision } from './newCourses';
import { useRecord } from './useTerms';
import { SaidLine, undoIdOf, type Said } from './parts';

const OTHER = '__other';

function DecisionForm({ course, today, done, cancel }: { course: Json; today: string; done: (said: Said) => void; cancel: () => void }) {
  const committees = arr(course.committees).map((c) => str(c));
  const one = committees.length === 1 ? committees[0]! : '';
  const [d, setD] = useState<Decision>({ committee: one, outcome: '', meeting: null, no: '', day: '', note: '' });
  const offered = meetingsOffered(arr<Json>(course.meetings), d.committee);
  const [pick, setPick] = useState<string>('');
  const chosen = pick || str(offered.find((m) => m.held === true)?.id) || OTHER;
  const [why, setWhy] = useState<string | null>(null);
  const title = str(course.title);
  const record = async () => {
    const decision = { ...d, meeting: chosen === OTHER ? null : chosen };
    const no = decisionRefusal(decision, today);
    if (no) return setWhy(translate(no));
    try {
      const a = await courseCalls.decide(course.id, decisionBody(decision));
      const out = translate(`om.nc.out.${decision.outcome}`);
      done({ ok: true, t: translate('om.nc.recorded', { title, out, c: decision.committee }), s: translate('om.nc.told', { n: Number(obj(a)?.told ?? 0) }), ...(undoIdOf(a) ? { undo: () => void $.undo(undoIdOf(a)!) } : {}) });
    } catch (e) {
      setWhy(errorText(e));
    }
  };
  return (
    <section className="om-form" role="dialog" aria-label={translate('om.nc.d.title', { title })} data-decision-form>
      <h3>{translate('om.nc.d.title', { title })}</h3>
      <p>
        {[arr(course.batches).map((b) => str(b)).join(', '), course.credits !== undefined && course.credits !== null ? translate('os.nc.d.credits', { n: String(course.credits) }) : '']
          .filter(Boolean)
          .join(' · ')}
      </p>
      <p className="om-note">{translate(committeeSentence(course).key, committeeSentence(course).vars)}</p>
      <label className="om-field">
        {translate('om.nc.d.committee')}
        <select value={d.committee} onChange={(e) => setD({ ...d, committee: e.target.value })} disabled={!!one}>
          {!one && <option value="">—</option>}
          {(one ? [one] : ['DUGC', 'DPGC']).map((c) => (
            <option key={c} value={c}>
              {c}
            </option>
          ))}
        </select>
      </label>
      <label className="om-field">
        {translate('om.nc.d.meeting')}
        <select value={chosen} onChange={(e) => setPick(e.target.value)}>
          {offered.map((m) => (
            <option key={str(m.id)} value={str(m.id)} disabled={m.held !== true}>
              {translate('om.nc.m.decided', { c: str(m.committee), no: String(m.no ?? ''), day: str(m.day) })}
              {m.held !== true ? ` ${translate('om.nc.d.notHeldYet')}` : ''}
            </option>
          ))}
          <option value={OTHER}>{translate('om.nc.d.another')}</option>
        </select>
      </label>
      {chosen === OTHER && (
        <>
          <input aria-label={translate('om.nc.d.no')} inputMode="numeric" value={d.no} onChange={(e) => setD({ ...d, no: meetingNumber(e.target.value) })} />
          <input aria-label={translate('om.nc.d.day')} type="date" max={today} value={d.day} onChange={(e) => setD({ ...d, day: e.target.value })} />
        </>
      )}
      <label className="om-field">
        {translate('om.nc.d.decision')}
        <select value={d.outcome} onChange={(e) => setD({ ...d, outcome: e.target.value as Decision['outcome'] })}>
          <option value="">—</option>
          {(['approved', 'returned', 'not_approved'] as const).map((o) => (
            <option key={o} value={o}>
              {translate(`om.nc.out.${o}`)}
            </option>
          ))}
        </select>
      </label>
      {d.outcome && <p className="om-note">{translate(`os.nc.d.fx.${d.outcome}`)}</p>}
      {(d.outcome === 'returned' || d.outcome === 'not_approved') && (
        <label className="om-field">
          {translate('om.nc.d.note')}
          <textarea maxLength={400} value={d.note} onChange={(e) => setD({ ...d, note: e.target.value })} />
        </label>
      )}
      {why && <ErrorLine>{why}</ErrorLine>}
      <Button kind="primary" onClick={() => void record()}>
        {translate('om.nc.d.record')}
      </Button>
      <Button onClick={cancel}>{translate('om.cancel')}</Button>
    </section>
  );
}

export function NewCoursesPlace({ me, reload }: { me: OfficeMe; reload: () => void }) {
  const { data, err, read } = useRecord(() => courseCalls.newCourses());
  const [deciding, setDeciding] = useState<Json | null>(null);
  const [codes, setCodes] = useState<Record<string, string>>({});
  const [said, setSaid] = useState<Said>(null);
  const [saving, setSaving] = useState<string | null>(null);
  if (err) return <ErrorLine>{translate('om.nc.readErr', { e: err })}</ErrorLine>;
  if (!data) return null;
  const may = obj(data.may)?.record;
  const courses = arr(data.courses).map(obj).filter((c): c is Json => c !== null);
  const saveCode = async (c: Json) => {
    const code = (codes[String(c.id)] ?? '').trim();
    setSaving(String(c.id));
    try {
      const a = await courseCalls.code(c.id, code);
      const id = undoIdOf(a);
      setSaid({ ok: true, t: code ? translate('om.nc.codeSaved', { title: str(c.title), code }) : translate('om.nc.codeTakenBack'), ...(id ? { undo: () => void $.undo(id).then(read, read) } : {}) });
      reload();
    } catch (e) {
      setSaid({ ok: false, t: translate('om.notDone'), s: errorText(e) });
    }
    await read();
    setSaving(null);
  };
  return (
    <section className="om-page" data-place="newcourses">
      <h1>{translate('om.nc.title')}</h1>
      <p>{translate('om.nc.lede')}</p>
      <SaidLine said={said} />
      {deciding && (
        <DecisionForm
          course={deciding}
          today={me.today}
          cancel={() => setDeciding(null)}
          done={(s) => {
            setDeciding(null);
            setSaid(s);
            reload();
            void read();
          }}
        />
      )}
      {courses.length === 0 ? (
        <p>{translate('om.nc.none')}</p>
      ) : (
        <ul className="om-list" data-new-courses>
          {courses.map((c) => {
            const st = stateWords(c);
            const ml = meetingLine(c, me.today);
            const batches = arr(c.batches).map((b) => str(b));
            return (
              <li key={String(c.id)} data-new-course={String(c.id)}>
                <strong>{[str(c.title), str(c.code)].filter(Boolean).join(' · ')}</strong> <span className={`om-tag ${st.colour}`}>{translate(st.key, st.vars)}</span>
                <br />
                {[str(obj(c.term)?.name), batches.length ? batches.join(', ') : translate('om.nc.noList'), translate(goesToKey(c), { c: st.vars.c }), translate('om.nc.proposedBy', { who: str(c.proposer) })]
                  .filter(Boolean)
                  .join(' · ')}
                <br />
                {translate(ml.key, ml.vars)}
                {c.state === 'returned' && c.note ? ` “${str(c.note)}”` : ''}
                {decisionRows(c).length > 0 && (
                  <details data-decisions>
                    <summary>{translateCount('os.nc.record', decisionRows(c).length, { n: decisionRows(c).length })}</summary>
                    <ul>
                      {decisionRows(c).map((r, i) => (
                        <li key={i}>
                          {translate('os.nc.decision', { ...r.vars, at: momentText(r.vars.at!), out: translate(`om.nc.out.${r.outcome}`) })}
                          {r.note ? ` “${r.note}”` : ''}
                        </li>
                      ))}
                    </ul>
                  </details>
                )}
                {may === true && c.history !== true && c.state !== 'approved' && (
                  <div>
                    <Button onClick={() => setDeciding(c)}>{translate('om.nc.decide')}</Button>
                  </div>
                )}
                {may === true && c.history !== true && c.state === 'approved' && (
                  <div className="om-acts">
                    <input aria-label={translate('om.nc.codeField')} maxLength={20} placeholder="DE 650" value={codes[String(c.id)] ?? str(c.code)} onChange={(e) => setCodes({ ...codes, [String(c.id)]: e.target.value })} />
                    <Button disabled={saving === String(c.id) || (codes[String(c.id)] ?? str(c.code)) === str(c.code)} onClick={() => void saveCode(c)}>
                      {translate('om.nc.saveCode')}
                    </Button>
                  </div>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {may !== true && <p className="om-note">{typeof may === 'string' && may ? may : translate('om.nc.readOnly')}</p>}
      <p className="om-note">{translate('om.nc.foot', { head: me.words.head })}</p>
    </section>
  );
}
