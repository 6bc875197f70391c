// The teacher's "Diziv av Irarar" panel of a course's teaching pages: the setup form, the handed-in packs and
// certificates, personal briefs and check-ins.
import { useCallback, useEffect, useState } from 'react';
import { translate, translateCount } from '../../i18n/lang';
import { Loading, ErrorLine } from '../../frame/kit3';
import { useFormBar } from '../../frame/bar';
import { coursePath, get, joinCall, post, useClock } from './api';
import { PackLine } from './packView';
import { OfferTime, Said } from './parts';
import {
  beforeStart,
  certLine,
  checkinRecordReady,
  FAMILY_LIMITS,
  firstBrief,
  joinOpen,
  mayAddOutcome,
  mayApprove,
  mayIssue,
  needsSamePerson,
  numberField,
  readBriefs,
  readCerts,
  readSetup,
  setupBody,
  studioChoices,
  toApprove,
  type Brief,
  type Setup,
} from './rules';
import { errorText } from '../../frame/apiCore';

type Rec = Record<string, unknown>;
type Page = 'setup' | 'briefs' | 'packs' | 'checkins';

export function TeacherProof({ course }: { course: string }) {
  const [raw, setRaw] = useState<Rec | null>(null);
  const [err, setErr] = useState('');
  const [page, setPage] = useState<Page>('setup');
  const [counts, setCounts] = useState({ briefs: 0, packs: 0, of: 0 });
  const load = useCallback(() => {
    get<Rec>(coursePath(course, '')).then(
      (v) => (setRaw(v ?? {}), setErr('')),
      (e) => setErr(errorText(e)),
    );
  }, [course]);
  useEffect(load, [load]);
  useEffect(() => {
    if (!raw || raw.on !== true) return;
    let alive = true;
    void Promise.all([get(coursePath(course, '/briefs')).catch(() => null), get<Rec>(coursePath(course, '/packs')).catch(() => null)]).then(([b, p]) => {
      if (!alive) return;
      const packs = Array.isArray(p?.packs) ? p.packs.length : 0;
      setCounts({ briefs: toApprove(readBriefs(b).briefs), packs, of: typeof raw.students === 'number' ? raw.students : packs });
    });
    return () => void (alive = false);
  }, [raw, course]);
  if (err) return <ErrorLine className="v3-said is-err">{err}</ErrorLine>;
  if (!raw) return <Loading />;
  const setup = readSetup(raw);
  const back = (
    <button type="button" className="page-back" onClick={() => setPage('setup')}>
      ‹ {translate('pom.teach')}
    </button>
  );
  if (page === 'briefs') return <div data-proof-page="briefs">{back}<Briefs course={course} /></div>;
  if (page === 'packs') return <div data-proof-page="packs">{back}<Packs course={course} /></div>;
  if (page === 'checkins') return <div data-proof-page="checkins">{back}<TeacherCheckins course={course} /></div>;
  return (
    <div className="pom-teach" data-proof-page="setup">
      <SetupForm course={course} initial={setup} onSaved={(v) => setRaw(v)} />
      {setup.on && (
        <div className="v3-btns" data-proof-more="">
          {setup.family.title.trim() !== '' && (
            <button type="button" className="pane-btn" data-go="briefs" onClick={() => setPage('briefs')}>
              {translate('pom.s.briefs', { n: counts.briefs })}
            </button>
          )}
          <button type="button" className="pane-btn" data-go="packs" onClick={() => setPage('packs')}>
            {translate('pom.s.packs', { n: counts.packs, of: counts.of })}
          </button>
          {setup.checkins > 0 && (
            <button type="button" className="pane-btn" data-go="checkins" onClick={() => setPage('checkins')}>
              {translate('pci.teacherTitle')}
            </button>
          )}
        </div>
      )}
    </div>
  );
}

function SetupForm({ course, initial, onSaved }: { course: string; initial: Setup; onSaved: (v: Rec) => void }) {
  const [f, setF] = useState<Setup>(initial);
  const [said, setSaid] = useState({ text: '', ok: true });
  const [removed, setRemoved] = useState<{ at: number; row: Setup['outcomes'][number] } | null>(null);
  const put = (p: Partial<Setup>) => setF((x) => ({ ...x, ...p }));
  const row = (i: number, p: Partial<Setup['outcomes'][number]>) => put({ outcomes: f.outcomes.map((o, j) => (j === i ? { ...o, ...p } : o)) });
  const save = async () => {
    try {
      const v = await post<Rec>(coursePath(course, '/setup'), setupBody(f));
      setSaid({ text: translate(f.on ? 'pom.s.savedOn' : 'pom.s.savedOff'), ok: true });
      onSaved({ ...(v ?? {}), ...setupBody(f) });
    } catch (e) {
      setSaid({ text: errorText(e), ok: false });
    }
  };
  const fam = (k: keyof Setup['family'], multi: boolean) => (
    <label className="pom-field">
      {translate(`pom.s.family.${k}`)}
      {multi ? (
        <textarea value={f.family[k]} maxLength={FAMILY_LIMITS[k]} onChange={(e) => put({ family: { ...f.family, [k]: e.target.value } })} />
      ) : (
        <input value={f.family[k]} maxLength={FAMILY_LIMITS[k]} onChange={(e) => put({ family: { ...f.family, [k]: e.target.value } })} />
      )}
    </label>
  );
  return (
    <form className="pom-setup" data-proof-setup="" onSubmit={(e) => (e.preventDefault(), void save())}>
      <h2>{translate('pom.teach')}</h2>
      <label>
        <input type="checkbox" data-field="on" checked={f.on} onChange={(e) => put({ on: e.target.checked, outcomes: e.target.checked && f.outcomes.length === 0 ? [{ id: '', name: '', what: '' }] : f.outcomes })} />{' '}
        {translate('pom.s.on')}
      </label>
      {f.on && (
        <>
          <fieldset>
            <legend>{translate('pom.s.outcomes')}</legend>
            {f.outcomes.map((o, i) => (
              <div className="pom-outcome" key={i} data-outcome={i}>
                <input aria-label={translate('pom.s.outName')} placeholder={translate('pom.s.outName')} value={o.name} maxLength={60} onChange={(e) => row(i, { name: e.target.value })} />
                <input aria-label={translate('pom.s.outWhat')} placeholder={translate('pom.s.outWhat')} value={o.what} maxLength={240} onChange={(e) => row(i, { what: e.target.value })} />
                <button type="button" className="pane-btn" onClick={() => (setRemoved({ at: i, row: o }), put({ outcomes: f.outcomes.filter((_, j) => j !== i) }))}>
                  {translate('pom.s.remove')}
                </button>
              </div>
            ))}
            {removed && (
              <p className="v3-said" role="status">
                {translate('pom.s.removed')}{' '}
                <button type="button" className="pane-btn" onClick={() => (put({ outcomes: [...f.outcomes.slice(0, removed.at), removed.row, ...f.outcomes.slice(removed.at)] }), setRemoved(null))}>
                  {translate('pom.s.undo')}
                </button>
              </p>
            )}
            {mayAddOutcome(f) && (
              <button type="button" className="pane-btn" data-act="add-outcome" onClick={() => put({ outcomes: [...f.outcomes, { id: '', name: '', what: '' }] })}>
                {translate('pom.s.addOutcome')}
              </button>
            )}
          </fieldset>
          <label>
            {translate('pom.s.min')} <input type="number" min={1} max={8} data-field="min" value={f.min} onChange={(e) => put({ min: numberField(e.target.value, 1, 8) })} />
          </label>
          <label>
            {translate('pom.s.max')} <input type="number" min={1} max={12} data-field="max" value={f.max} onChange={(e) => put({ max: numberField(e.target.value, 1, 12) })} />
          </label>
          <label>
            <input type="checkbox" checked={f.dead} onChange={(e) => put({ dead: e.target.checked })} /> {translate('pom.s.dead')}
          </label>
          <label>
            {translate('pom.s.due')} <input type="date" value={f.due} onChange={(e) => put({ due: e.target.value })} />
          </label>
          <fieldset>
            <legend>{translate('pom.s.family')}</legend>
            {fam('title', false)}
            {fam('brief', true)}
            {fam('varies', true)}
            {fam('deliverable', true)}
            {fam('limits', true)}
          </fieldset>
          <label>
            {translate('pom.s.checkins')}{' '}
            <select value={f.checkins} onChange={(e) => put({ checkins: numberField(e.target.value, 0, 6) })}>
              <option value={0}>{translate('pom.s.off')}</option>
              {[1, 2, 3, 4, 5, 6].map((n) => (
                <option key={n} value={n}>
                  {n}
                </option>
              ))}
            </select>
          </label>
          <label>
            <input type="checkbox" checked={f.witnesses} onChange={(e) => put({ witnesses: e.target.checked })} /> {translate('pom.s.witnesses')}
          </label>
          <fieldset>
            <legend>{translate('pom.s.pilot')}</legend>
            {(['pairs', 'alongside', 'practised'] as const).map((k) => (
              <label key={k}>
                <input type="checkbox" checked={f[k]} onChange={(e) => put({ [k]: e.target.checked })} /> {translate(`pom.s.${k}`)}
              </label>
            ))}
          </fieldset>
        </>
      )}
      <div className="v3-btns">
        <button type="submit" className="primary" data-act="save-setup">
          {translate('pom.s.save')}
        </button>
      </div>
      <Said {...said} />
    </form>
  );
}

function Packs({ course }: { course: string }) {
  const [packs, setPacks] = useState<Rec[] | null>(null);
  const [certs, setCerts] = useState<ReturnType<typeof readCerts>>([]);
  const [open, setOpen] = useState<Rec | null>(null);
  const [said, setSaid] = useState({ text: '', ok: true });
  useEffect(() => {
    get<Rec>(coursePath(course, '/packs')).then(
      (v) => setPacks(Array.isArray(v?.packs) ? (v.packs as Rec[]) : []),
      (e) => (setPacks([]), setSaid({ text: errorText(e), ok: false })),
    );
    get(coursePath(course, '/certs')).then((v) => setCerts(readCerts(v)), () => setCerts([]));
  }, [course]);
  const issue = async () => {
    try {
      const v = await post<Rec>(coursePath(course, '/issue'), {});
      setCerts(readCerts(v));
      setSaid({ text: translate('pot.c.issued', { n: typeof v?.made === 'number' ? v.made : 0 }), ok: true });
    } catch (e) {
      setSaid({ text: errorText(e), ok: false });
    }
  };
  if (!packs) return <Loading />;
  if (open) return <PackLine course={course} pack={open} onBack={() => setOpen(null)} />;
  return (
    <section className="pom-packs">
      <h2>{translate('pom.p.title')}</h2>
      {packs.length === 0 ? (
        <p>{translate('pom.p.none')}</p>
      ) : (
        <ul className="pot-rows">
          {packs.map((p) => (
            <li key={String(p.id)}>
              <button type="button" onClick={() => setOpen(p)}>
                <b>{String(p.title ?? '')}</b>
                <small>{translate('pom.p.line', { n: Number(p.moments ?? 0), at: String(p.at ?? '') })}</small>
              </button>
            </li>
          ))}
        </ul>
      )}
      <h2>{translate('pom.c.title')}</h2>
      <ul className="pot-rows">
        {certs.map((c) => {
          const l = certLine(c);
          return (
            <li key={c.student}>
              <b>{c.name}</b> <small>{l.n !== undefined ? translateCount(l.key, l.n, { n: l.n }) : translate(l.key, { date: l.date })}</small>
            </li>
          );
        })}
      </ul>
      <button type="button" className="pane-btn" disabled={!mayIssue(certs)} onClick={() => void issue()}>
        {translate('pom.c.issueAll')}
      </button>
      <Said {...said} />
    </section>
  );
}

function Briefs({ course }: { course: string }) {
  const [data, setData] = useState<ReturnType<typeof readBriefs> | null>(null);
  const [sel, setSel] = useState('');
  const [edits, setEdits] = useState<Record<string, { text: string; checks: string[] }>>({});
  const [note, setNote] = useState('');
  const [said, setSaid] = useState({ text: '', ok: true });
  const openBar = useFormBar('pom-brief-ask', 'pom.b.askNote', setNote, 600);
  const load = useCallback(() => {
    get(coursePath(course, '/briefs')).then(
      (v) => {
        const d = readBriefs(v);
        setData(d);
        setSel((s) => s || firstBrief(d.briefs));
      },
      (e) => setSaid({ text: errorText(e), ok: false }),
    );
  }, [course]);
  useEffect(load, [load]);
  if (!data) return said.text ? <Said {...said} /> : <Loading />;
  const b = data.briefs.find((x) => x.student === sel) ?? null;
  const edit = b ? (edits[b.student] ?? { text: b.text, checks: b.checks }) : null;
  const setEdit = (p: Partial<{ text: string; checks: string[] }>) => b && edit && setEdits((x) => ({ ...x, [b.student]: { ...edit, ...p } }));
  const send = async (action: 'approve' | 'ask' | 'save') => {
    if (!b || !edit) return;
    try {
      await post(coursePath(course, '/brief'), { student: b.student, action, text: edit.text, checks: edit.checks, note: action === 'ask' ? note : '' });
      setSaid({ text: translate(`pom.b.done.${action}`, { name: b.name }), ok: true });
      // Only the sent student's edits go; the others' unsent edits stay while the list reloads.
      setEdits((x) => Object.fromEntries(Object.entries(x).filter(([k]) => k !== b.student)));
      if (action === 'ask') setNote('');
      load();
    } catch (e) {
      setSaid({ text: errorText(e), ok: false });
    }
  };
  const draft = async () => {
    if (!b) return;
    try {
      await post(coursePath(course, '/brief-draft'), { student: b.student });
      setEdits((x) => Object.fromEntries(Object.entries(x).filter(([k]) => k !== b.student)));
      setSaid({ text: translate('pom.b.done.draft', { name: b.name }), ok: true });
      load();
    } catch (e) {
      setSaid({ text: errorText(e), ok: false });
    }
  };
  return (
    <section className="pom-briefs" data-proof-briefs="">
      <h2>{translate('pom.b.title')}</h2>
      <ul className="pot-rows">
        {data.briefs.map((x) => (
          <li key={x.student}>
            <button type="button" aria-pressed={x.student === sel} data-student={x.student} onClick={() => setSel(x.student)}>
              <b>{x.name}</b> <small>{translate(`pom.b.state.${x.state}`)}</small>
            </button>
          </li>
        ))}
      </ul>
      {b && edit && <BriefEditor b={b} edit={edit} setEdit={setEdit} checks={data.checks} note={note} openBar={openBar} send={send} draft={draft} />}
      <Said {...said} />
    </section>
  );
}

function BriefEditor(p: {
  b: Brief;
  edit: { text: string; checks: string[] };
  setEdit: (x: Partial<{ text: string; checks: string[] }>) => void;
  checks: string[];
  note: string;
  openBar: () => void;
  send: (a: 'approve' | 'ask' | 'save') => Promise<void>;
  draft: () => Promise<void>;
}) {
  const { b, edit, setEdit } = p;
  const fixed = b.state === 'approved';
  return (
    <div className="pom-brief" data-brief={b.student}>
      {b.place && (
        <p>
          <b>{translate('pot.b.theirPlace')}</b> {b.place}
          {b.why && (
            <>
              <br />
              <b>{translate('pot.b.theirWhy')}</b> {b.why}
            </>
          )}
        </p>
      )}
      {b.draftAi && <p className="v3-sub">{translate('pom.b.aiMark')}</p>}
      <textarea aria-label={translate('pom.b.text')} data-field="brief" value={edit.text} maxLength={2000} readOnly={fixed} onChange={(e) => setEdit({ text: e.target.value })} />
      {p.checks.map((c) => (
        <label key={c}>
          <input type="checkbox" data-check={c} disabled={fixed} checked={edit.checks.includes(c)} onChange={(e) => setEdit({ checks: e.target.checked ? [...edit.checks, c] : edit.checks.filter((x) => x !== c) })} />{' '}
          {translate(`pom.b.check.${c}`)}
        </label>
      ))}
      {!fixed && (
        <div className="v3-btns">
          <button type="button" className="primary" data-act="approve" disabled={!mayApprove(edit.text, edit.checks, p.checks)} onClick={() => void p.send('approve')}>
            {translate('pom.b.approve')}
          </button>
          <button type="button" className="pane-btn" onClick={p.openBar}>
            {translate('pom.b.ask')}
          </button>
          {p.note && (
            <button type="button" className="pane-btn" onClick={() => void p.send('ask')}>
              {translate('pom.b.sendAsk')}
            </button>
          )}
          {b.ai ? (
            <button type="button" className="pane-btn" onClick={() => void p.draft()}>
              {translate('pom.b.draft')}
            </button>
          ) : (
            <small>{translate('pom.b.noAi')}</small>
          )}
          <button type="button" className="pane-btn" onClick={() => void p.send('save')}>
            {translate('pom.b.save')}
          </button>
        </div>
      )}
      {p.note && <p className="v3-sub">“{p.note}”</p>}
    </div>
  );
}

interface TeacherTime {
  id: string;
  start: string;
  minutes: number;
  when: string;
  mine: boolean;
  checkin: { id: string; name: string; student: string; canRecord: boolean } | null;
}

function TeacherCheckins({ course }: { course: string }) {
  const now = useClock();
  const [d, setD] = useState<{ n: number; times: TeacherTime[]; students: { id: string; name: string; held: number }[] } | null>(null);
  const [said, setSaid] = useState({ text: '', ok: true });
  const [studio, setStudio] = useState('');
  const [rec, setRec] = useState<{ checkin: string; student: string; name: string } | null>(null);
  const load = useCallback(() => {
    get<Rec>(coursePath(course, '/checkins')).then(
      (v) => {
        const a = v ?? {};
        const times = (Array.isArray(a.times) ? (a.times as Rec[]) : []).map((t) => {
          const c = t.checkin && typeof t.checkin === 'object' ? (t.checkin as Rec) : null;
          return { id: String(t.id ?? ''), start: String(t.start ?? ''), minutes: Number(t.minutes ?? 0), when: String(t.when ?? ''), mine: t.mine === true, checkin: c ? { id: String(c.id ?? ''), name: String(c.name ?? ''), student: String(c.student ?? ''), canRecord: c.canRecord === true } : null };
        });
        const students = (Array.isArray(a.students) ? (a.students as Rec[]) : []).map((s) => ({ id: String(s.id ?? ''), name: String(s.name ?? ''), held: Number(s.held ?? 0) }));
        setD({ n: Number(a.n ?? 0), times, students });
      },
      (e) => setSaid({ text: errorText(e), ok: false }),
    );
  }, [course]);
  useEffect(load, [load]);
  const act = async (path: string, body: unknown, ok = '') => {
    try {
      await post(coursePath(course, path), body);
      setSaid({ text: ok, ok: true });
      load();
      return true;
    } catch (e) {
      setSaid({ text: errorText(e), ok: false });
      return false;
    }
  };
  if (!d) return said.text ? <Said {...said} /> : <Loading />;
  if (rec) {
    const held = d.students.find((s) => s.id === rec.student)?.held ?? 0;
    return <RecordCheckin name={rec.name} heldBefore={held} onCancel={() => setRec(null)} onSend={async (r) => (await act('/checkin-record', { checkin: rec.checkin, student: rec.student, ...r }, translate('pci.recorded'))) && setRec(null)} />;
  }
  return (
    <section className="pci-teacher" data-proof-checkins="">
      <h2>{translate('pci.teacherTitle')}</h2>
      <ul className="pot-rows">
        {d.times.map((t) => (
          <li key={t.id}>
            <b>{t.when}</b> <small>{t.checkin ? t.checkin.name : translate('pci.free')}</small>
            <span className="v3-btns">
              {t.checkin && joinOpen(t.start, t.minutes, now) && (
                <button type="button" className="pane-btn" onClick={() => joinCall(t.checkin!.id, 'examiner')}>
                  {translate('pot.join')}
                </button>
              )}
              {t.checkin?.canRecord && (
                <button type="button" className="pane-btn" onClick={() => setRec({ checkin: t.checkin!.id, student: t.checkin!.student, name: t.checkin!.name })}>
                  {translate('pci.record')}
                </button>
              )}
              {t.checkin && beforeStart(t.start, now) && (
                <button type="button" className="pane-btn" onClick={() => void act('/checkin-cancel', { checkin: t.checkin!.id })}>
                  {translate('pot.cancel')}
                </button>
              )}
              {!t.checkin && t.mine && (
                <button type="button" className="pane-btn" onClick={() => void act('/checkin-times', { remove: [t.id] })}>
                  {translate('pom.s.remove')}
                </button>
              )}
            </span>
          </li>
        ))}
      </ul>
      <OfferTime lengths={[10, 15]} initial={10} onOffer={(at, minutes) => void act('/checkin-times', { add: [{ start: at, minutes }] })} />
      <h3>{translate('pci.studio')}</h3>
      <div className="v3-btns">
        <select value={studio} onChange={(e) => setStudio(e.target.value)}>
          <option value="">{translate('pci.chooseStudent')}</option>
          {studioChoices(d.students, d.n).map((s) => (
            <option key={s.id} value={s.id}>
              {s.name}
            </option>
          ))}
        </select>
        <button type="button" className="pane-btn" disabled={!studio} onClick={() => setRec({ checkin: '', student: studio, name: d.students.find((s) => s.id === studio)?.name ?? '' })}>
          {translate('pci.record')}
        </button>
      </div>
      <ul className="pot-rows">
        {d.students.map((s) => (
          <li key={s.id}>
            {s.name} <small>{translate('pci.heldOf', { n: s.held, of: d.n })}</small>
          </li>
        ))}
      </ul>
      <Said {...said} />
    </section>
  );
}

function RecordCheckin({ name, heldBefore, onCancel, onSend }: { name: string; heldBefore: number; onCancel: () => void; onSend: (r: { talked: string; same: string; note: string }) => void }) {
  const [r, setR] = useState({ talked: '', same: '', note: '' });
  return (
    <section className="pci-record">
      <h2>{translate('pci.recordTitle', { name })}</h2>
      <fieldset>
        <legend>{translate('pci.talkedQ')}</legend>
        {['yes', 'partly', 'no'].map((v) => (
          <label key={v}>
            <input type="radio" name="pci-talked" checked={r.talked === v} onChange={() => setR({ ...r, talked: v })} /> {translate(`pci.talked.${v}`)}
          </label>
        ))}
      </fieldset>
      {needsSamePerson(heldBefore) && (
        <fieldset>
          <legend>{translate('pci.sameQ')}</legend>
          {['yes', 'unsure', 'no'].map((v) => (
            <label key={v}>
              <input type="radio" name="pci-same" checked={r.same === v} onChange={() => setR({ ...r, same: v })} /> {translate(`pci.same.${v}`)}
            </label>
          ))}
        </fieldset>
      )}
      <textarea aria-label={translate('pci.note')} value={r.note} maxLength={1500} onChange={(e) => setR({ ...r, note: e.target.value })} />
      <p className="v3-sub">{translate('pci.once')}</p>
      <div className="v3-btns">
        <button type="button" className="primary" disabled={!checkinRecordReady(r, heldBefore)} onClick={() => onSend(r)}>
          {translate('pci.record')}
        </button>
        <button type="button" className="pane-btn" onClick={onCancel}>
          {translate('common.cancel')}
        </button>
      </div>
    </section>
  );
}
