// Agency: the unit's chart of desks with their assistants, the wizard that writes an assistant's job, an assistant's
// versions, and the board where approvers answer the drafts.
import { useCallback, useEffect, useState } from 'react';
import { translate, translateCount } from '../../../i18n/lang';
import { Button, Buttons, confirmDialog, Loading, Said, Tabs, useStudio } from '../../../frame/kit3';
import { get, post, refusalText } from './api';
import { api } from '../../../frame/apiCore';
import { listField } from './booking';
import {
  chartDesks,
  checkUpTo,
  CREATE_DESKS,
  deskApprovers,
  jobBody,
  jobChanges,
  jobFromDesk,
  readAssistantRecord,
  readChart,
  readRegistry,
  runNowBlock,
  runWhyKey,
  versionMark,
  WIZARD_STEPS,
  type Assistant,
  type Chart,
  type Job,
  type Registry,
  type WizardStep,
} from './agency';
import './officeDay.css';
import { agencyPath, Board, deskName, Work, type WorkAnswer } from './AgencyWork';


type Page = { kind: 'chart' } | { kind: 'wizard'; edit?: Assistant } | { kind: 'assistant'; id: string } | { kind: 'desk'; key: string };

export function Agency({ unit }: { unit: string }) {
  const viewAs = useStudio((s) => s.viewAs !== null);
  const [tab, setTab] = useState<'chart' | 'board'>('chart');
  const [chart, setChart] = useState<Chart | null>(null);
  const [needs, setNeeds] = useState<{ items: { id: string; title: string }[]; proposals: { id: string; name: string; version: number }[] }>({ items: [], proposals: [] });
  const [error, setError] = useState('');
  const [page, setPage] = useState<Page>({ kind: 'chart' });

  const load = useCallback(async () => {
    try {
      const [c, n] = await Promise.all([get<unknown>(agencyPath(unit, 'chart')), get<typeof needs>(agencyPath(unit, 'needs')).catch(() => null)]);
      const read = readChart(c);
      if (!read) throw new Error(translate('ag.unreadable'));
      setChart(read);
      setNeeds({ items: Array.isArray(n?.items) ? n.items : [], proposals: Array.isArray(n?.proposals) ? n.proposals : [] });
    } catch (e) {
      setError(translate('ag.err', { why: refusalText(e) }));
    }
  }, [unit]);
  useEffect(() => void load(), [load]);

  if (error && !chart) return <Said ok={false}>{error}</Said>;
  if (!chart) return <Loading />;
  const mayCreate = chart.me.role === 'head' && chart.me.may.write && !viewAs;
  const taken = [...chartDesks(chart).filter((d) => d.assistant.id).map((d) => d.key)];
  const back = () => {
    setPage({ kind: 'chart' });
    void load();
  };

  return (
    <section className="od-agency" data-screen="agency">
      <h1>{translate('ag.place')}</h1>
      <Tabs
        label={translate('ag.place')}
        value={tab}
        onChange={(t) => {
          setTab(t);
          setPage({ kind: 'chart' });
        }}
        tabs={[
          { id: 'chart', label: translate('ag.tab.chart') },
          { id: 'board', label: translate('ag.tab.board') },
        ]}
      />
      {tab === 'board' && <Board unit={unit} order={['head', 'cos', ...chartDesks(chart).map((d) => d.key)]} head={chart.me.role === 'head' && !viewAs} />}
      {tab === 'chart' && page.kind === 'wizard' && (
        <Wizard unit={unit} taken={taken} edit={page.edit} onDone={(id) => setPage({ kind: 'assistant', id })} onCancel={back} />
      )}
      {tab === 'chart' && page.kind === 'assistant' && <AssistantPage unit={unit} id={page.id} head={chart.me.role === 'head' && !viewAs} viewAs={viewAs} headRole={chart.me.role === 'head'} onEdit={(a) => setPage({ kind: 'wizard', edit: a })} onBack={back} />}
      {tab === 'chart' && page.kind === 'desk' && (
        <div className="od-desk" data-desk={page.key}>
          <h2>{deskName(page.key)}</h2>
          {(() => {
            const d = chartDesks(chart).find((x) => x.key === page.key);
            if (!d) return <Said ok={false}>{translate('ag.desk.notFound')}</Said>;
            return (
              <p>
                {translate(`ag.source.${d.source}`)} · {translate(`ag.mark.${d.assistant.state}`)}
                {d.waits ? ` · ${translate('ag.waitsFor', { what: d.waits })}` : ''}
              </p>
            );
          })()}
          <Button kind="quiet" onClick={back}>
            {translate('ag.back')}
          </Button>
        </div>
      )}
      {tab === 'chart' && page.kind === 'chart' && (
        <>
          <p>{translateCount('ag.summary', chart.assistants, { n: chart.assistants })}</p>
          <p className="od-note">{translate('ag.rolesNote')}</p>
          {(needs.items.length > 0 || needs.proposals.length > 0) && (
            <div className="od-needs">
              <h2>{translate('ag.needs')}</h2>
              <ul className="ou-list">
                {needs.proposals.map((p) => (
                  <li key={`p${p.id}`}>
                    <button type="button" className="ou-row" onClick={() => setPage({ kind: 'assistant', id: String(p.id) })}>
                      {translate('ag.needs.proposal', { name: p.name, v: p.version })}
                    </button>
                  </li>
                ))}
                {needs.items.map((i) => (
                  <li key={`d${i.id}`}>{i.title}</li>
                ))}
              </ul>
            </div>
          )}
          <Buttons>
            {mayCreate && (
              <Button kind="primary" onClick={() => setPage({ kind: 'wizard' })}>
                {translate('ag.create')}
              </Button>
            )}
          </Buttons>
          {!mayCreate && <p className="od-note">{translate(viewAs ? 'ag.createViewAs' : 'ag.createOffice')}</p>}
          <Work unit={unit} head={chart.me.role === 'head' && !viewAs} assistants={chartDesks(chart).filter((d) => d.assistant.id).map((d) => ({ id: d.assistant.id as string, name: d.assistant.name }))} />
          <div className="od-chart">
            {chart.groups.map((g) => (
              <div key={g.key} className="od-group">
                <h3>{translate(`ag.group.${g.key}`)}</h3>
                {g.desks.map((d) => (
                  <button
                    type="button"
                    key={d.key}
                    className="od-deskcard"
                    data-desk={d.key}
                    data-state={d.assistant.state}
                    onClick={() => setPage(d.assistant.id ? { kind: 'assistant', id: d.assistant.id } : { kind: 'desk', key: d.key })}
                  >
                    <strong>{deskName(d.key)}</strong>
                    <span>{d.assistant.id ? d.assistant.name : ''}</span>
                    <span className="ou-chip">{translate(`ag.mark.${d.assistant.state}`)}</span>
                  </button>
                ))}
              </div>
            ))}
          </div>
        </>
      )}
    </section>
  );
}

// --- the wizard ---

function Wizard({ unit, taken, edit, onDone, onCancel }: { unit: string; taken: string[]; edit?: Assistant; onDone: (id: string) => void; onCancel: () => void }) {
  const [registry, setRegistry] = useState<Registry | null>(null);
  const [job, setJob] = useState<Job | null>(null);
  const [step, setStep] = useState<WizardStep>(edit ? 'job' : 'desk');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  // The budget as typed, so an emptied field stays empty while the person types.
  const [budgetText, setBudgetText] = useState<string | null>(null);
  const inUse = edit?.versions.find((v) => v.version === edit.version)?.job;

  useEffect(() => {
    get<unknown>(agencyPath(unit, 'registry')).then(
      (r) => {
        const read = readRegistry(r);
        if (!read) return setError(translate('ag.w.loadErr', { why: translate('ag.unreadable') }));
        setRegistry(read);
        const latest = edit?.versions.find((v) => v.version === (edit.proposal ?? edit.version))?.job;
        if (edit && latest) setJob({ ...latest, desk: edit.desk, name: edit.name });
        else setJob(jobFromDesk(read, CREATE_DESKS.find((d) => !taken.includes(d) && !read.notCreatable[d] && read.desks[d]) ?? 'head'));
      },
      (e) => setError(translate('ag.w.loadErr', { why: refusalText(e) })),
    );
  }, [unit, edit, taken]);

  if (!registry || !job) return error ? <Said ok={false}>{error}</Said> : <Loading />;
  const ctx = { registry, create: !edit, taken };
  const at = WIZARD_STEPS.indexOf(step);
  const set = (over: Partial<Job>) => setJob({ ...job, ...over });
  const next = () => {
    const problem = checkUpTo(step, job, ctx);
    if (problem) {
      setStep(problem.step);
      setError(translate(`ag.why.${problem.code}`));
      return;
    }
    setError('');
    setStep(WIZARD_STEPS[at + 1] ?? step);
  };
  const save = async () => {
    const problem = checkUpTo('review', job, ctx);
    if (problem) {
      setStep(problem.step);
      setError(translate(`ag.why.${problem.code}`));
      return;
    }
    setBusy(true);
    try {
      const a = edit
        ? await api<unknown>(agencyPath(unit, `assistants/${encodeURIComponent(edit.id)}`), { method: 'PUT', body: jobBody(job, false) })
        : await post<unknown>(agencyPath(unit, 'assistants'), jobBody(job, true));
      const read = readAssistantRecord(a);
      if (!read) throw new Error(translate('ag.unreadable'));
      onDone(read.id);
    } catch (e) {
      setError(refusalText(e));
      setBusy(false);
    }
  };
  const desk = registry.desks[job.desk];

  return (
    <div className="od-wizard" data-step={step}>
      <h2>{edit ? translate('ag.w.editTitle', { name: edit.name }) : translate('ag.w.title')}</h2>
      <ol className="od-steps">
        {WIZARD_STEPS.map((s, i) => (
          <li key={s} aria-current={s === step ? 'step' : undefined} className={i < at ? 'done' : ''}>
            {translate(`ag.w.step.${s}`)}
          </li>
        ))}
      </ol>
      {step === 'desk' && (
        <label className="ou-field">
          {translate('ag.w.desk')}
          <select name="desk" value={job.desk} disabled={!!edit} onChange={(e) => setJob({ ...jobFromDesk(registry, e.target.value), name: job.name, purpose: job.purpose })}>
            {CREATE_DESKS.filter((d) => registry.desks[d] || registry.notCreatable[d]).map((d) => {
              const why = taken.includes(d) ? 'taken' : registry.notCreatable[d];
              return (
                <option key={d} value={d} disabled={!!why && !edit}>
                  {deskName(d)}
                  {why ? ` — ${translate(`ag.w.why.${why}`)}` : ''}
                </option>
              );
            })}
          </select>
        </label>
      )}
      {step === 'job' && (
        <>
          {!edit && (
            <label className="ou-field">
              {translate('ag.w.name')}
              <input name="name" value={job.name} maxLength={80} onChange={(e) => set({ name: e.target.value })} />
            </label>
          )}
          <label className="ou-field od-wide">
            {translate('ag.w.purpose')}
            <textarea name="purpose" value={job.purpose} rows={3} onChange={(e) => set({ purpose: e.target.value })} />
          </label>
        </>
      )}
      {step === 'reads' && (
        <fieldset className="od-checks">
          <legend>{translate('ag.w.reads')}</legend>
          {registry.reads.map((r) => (
            <label key={r.key}>
              <input type="checkbox" name={`read-${r.key}`} checked={job.reads.includes(r.key)} onChange={(e) => set({ reads: e.target.checked ? [...job.reads, r.key] : job.reads.filter((k) => k !== r.key) })} />
              {r.area ? `${r.area} · ${r.key}` : r.key} ({r.cls})
            </label>
          ))}
        </fieldset>
      )}
      {step === 'skills' && (
        <label className="ou-field od-wide">
          {translate('ag.w.skills')}
          <input name="skills" value={job.skills.join(', ')} onChange={(e) => set({ skills: listField(e.target.value) })} />
        </label>
      )}
      {step === 'yes' && (
        <fieldset className="od-checks">
          <legend>{translate('ag.w.yes')}</legend>
          {registry.actions.map((a) => {
            const chosen = job.actions.find((x) => x.action === a.key);
            const approvers = deskApprovers(desk, a.key).filter((r) => a.roles.includes(r));
            return (
              <div key={a.key} className="od-action">
                <label>
                  <input
                    type="checkbox"
                    name={`action-${a.key}`}
                    checked={!!chosen}
                    onChange={(e) => set({ actions: e.target.checked ? [...job.actions, { action: a.key, approver: approvers[0] ?? a.roles[0] ?? '', second: 'none' }] : job.actions.filter((x) => x.action !== a.key) })}
                  />
                  {a.key}
                </label>
                {chosen && (
                  <>
                    <select value={chosen.approver} onChange={(e) => set({ actions: job.actions.map((x) => (x.action === a.key ? { ...x, approver: e.target.value } : x)) })}>
                      {[...new Set([...approvers, chosen.approver])].map((r) => (
                        <option key={r} value={r}>
                          {r}
                        </option>
                      ))}
                    </select>
                    <label>
                      <input type="checkbox" checked={chosen.second === 'head'} onChange={(e) => set({ actions: job.actions.map((x) => (x.action === a.key ? { ...x, second: e.target.checked ? 'head' : 'none' } : x)) })} />
                      {translate('ag.w.second')}
                    </label>
                  </>
                )}
              </div>
            );
          })}
        </fieldset>
      )}
      {step === 'budget' && (
        <>
          <label className="ou-field">
            {translate('ag.w.checkins')}
            <select name="checkins" value={job.checkins} onChange={(e) => set({ checkins: e.target.value })}>
              {[...new Set(['work', desk?.checkins ?? 'work'])].map((c) => (
                <option key={c} value={c}>
                  {c === 'work' ? translate('ag.w.checkins.work') : translate('ag.w.checkins.desk', { what: c })}
                </option>
              ))}
            </select>
          </label>
          <label className="ou-field">
            {translate('ag.w.budget')}
            <input name="budget" type="number" step={registry.phase.campusStep} min={registry.phase.campusMin} max={registry.phase.campusMax} value={budgetText ?? String(job.budget)}
              onChange={(e) => {
                setBudgetText(e.target.value);
                set({ budget: e.target.value.trim() === '' ? Number.NaN : Number(e.target.value) });
              }}
            />
          </label>
          <p className="od-note">{translate('ag.w.budgetNote')}</p>
        </>
      )}
      {step === 'review' && (
        <div className="od-review">
          <p>
            {deskName(job.desk)} · {edit?.name ?? job.name}
          </p>
          <p>{job.purpose}</p>
          <p>{translate('ag.w.reviewLine', { reads: job.reads.length, drafts: job.actions.length, budget: job.budget })}</p>
          {inUse && (
            <ul className="ou-list">
              {(() => {
                const changes = jobChanges(inUse, job);
                if (changes.length === 0) return <li>{translate('ag.w.ch.none')}</li>;
                return changes.map((c) => <li key={c.what}>{translate(`ag.w.ch.${c.what}`, { keys: 'keys' in c ? c.keys.join(', ') : '', from: 'from' in c ? c.from : '', to: 'to' in c ? c.to : '' })}</li>);
              })()}
            </ul>
          )}
          <p className="od-note">{translate('ag.w.proposalNote')}</p>
        </div>
      )}
      {error && <Said ok={false}>{error}</Said>}
      <Buttons>
        <Button kind="quiet" onClick={onCancel}>
          {translate('ag.w.cancel')}
        </Button>
        {at > 0 && <Button onClick={() => setStep(WIZARD_STEPS[at - 1] ?? step)}>{translate('ag.w.back')}</Button>}
        {step !== 'review' ? (
          <Button kind="primary" onClick={next}>
            {translate('ag.w.next')}
          </Button>
        ) : (
          <Button kind="primary" disabled={busy} onClick={() => void save()}>
            {translate('ag.w.save')}
          </Button>
        )}
      </Buttons>
    </div>
  );
}

// --- an assistant ---

function AssistantPage({ unit, id, head, viewAs, headRole, onEdit, onBack }: { unit: string; id: string; head: boolean; viewAs: boolean; headRole: boolean; onEdit: (a: Assistant) => void; onBack: () => void }) {
  const [a, setA] = useState<Assistant | null>(null);
  const [error, setError] = useState('');
  const [work, setWork] = useState<WorkAnswer | null>(null);
  const [ran, setRan] = useState<{ ok: boolean; text: string } | null>(null);
  useEffect(() => {
    get<WorkAnswer>(agencyPath(unit, 'work')).then(setWork, () => setWork(null));
  }, [unit]);
  const runNow = async () => {
    setRan(null);
    try {
      const r = await post<{ ok?: boolean; why?: string; held?: boolean }>(`${agencyPath(unit, `assistants/${encodeURIComponent(id)}`)}/run`, {});
      setRan({ ok: r?.ok === true, text: r?.why ? translate(runWhyKey(r.why)) : translate(r?.ok ? 'ag.run.started' : 'ag.run.other') });
    } catch (e) {
      setRan({ ok: false, text: refusalText(e) });
    }
  };
  const path = agencyPath(unit, `assistants/${encodeURIComponent(id)}`);
  const take = (v: unknown) => {
    const read = readAssistantRecord(v);
    if (read) setA(read);
    else setError(translate('ag.a.loadErr', { why: translate('ag.unreadable') }));
  };
  useEffect(() => {
    get<unknown>(path).then(take, (e) => setError(translate('ag.a.loadErr', { why: refusalText(e) })));
  }, [path]);
  const act = async (rest: string, body: unknown = {}) => {
    setError('');
    try {
      take(await post<unknown>(`${path}/${rest}`, body));
    } catch (e) {
      setError(refusalText(e));
    }
  };

  if (!a) return error ? <Said ok={false}>{error}</Said> : <Loading />;
  return (
    <div className="od-assistant" data-assistant={a.id} data-state={a.state}>
      <h2>{a.name}</h2>
      <p>
        {deskName(a.desk)} · {translate(`ag.st.${a.state}`)}
      </p>
      <ul className="ou-list">
        {[...a.versions].reverse().map((v) => {
          const mark = versionMark(a, v);
          return (
            <li key={v.version} data-version={v.version} data-mark={mark} className="ou-row">
              <span>
                {translate('ag.a.version', { v: v.version })} · {v.hash.slice(0, 8)} · {v.at.slice(0, 10)}
              </span>
              <span className="ou-chip">{translate(`ag.a.mark.${mark}`)}</span>
              {head && mark === 'waits' && (
                <Button kind="primary" onClick={() => void act(`versions/${v.version}/yes`)}>
                  {translate('ag.a.yes')}
                </Button>
              )}
              {head && mark === 'earlier' && a.state !== 'retired' && <Button onClick={() => void act('rollback', { to: v.version })}>{translate('ag.a.rollback')}</Button>}
            </li>
          );
        })}
      </ul>
      {error && <Said ok={false}>{error}</Said>}
      {a.state !== 'retired' && (() => {
        const block = runNowBlock({ head: headRole, viewAs, work, state: a.state });
        return block ? <p className="od-note" data-run-block="">{translate(block.key, block.values)}</p> : null;
      })()}
      {ran && <Said ok={ran.ok}>{ran.text}</Said>}
      <Buttons>
        <Button kind="quiet" onClick={onBack}>
          {translate('ag.back')}
        </Button>
        {a.state !== 'retired' && !runNowBlock({ head: headRole, viewAs, work, state: a.state }) && <Button onClick={() => void runNow()}>{translate('ag.a.runNow')}</Button>}
        {head && a.state !== 'retired' && <Button onClick={() => onEdit(a)}>{translate('ag.a.edit')}</Button>}
        {head && (a.state === 'active' || a.state === 'paused') && a.version !== null && (
          <Button onClick={() => void act('switch', { on: a.state === 'paused' })}>{translate(a.state === 'paused' ? 'ag.a.on' : 'ag.a.pause')}</Button>
        )}
        {head && a.state !== 'retired' && (
          <Button
            onClick={() =>
              void confirmDialog(translate('ag.a.retireAsk', { name: a.name }), translate('ag.a.retire')).then((yes) => {
                if (yes) void act('retire');
              })
            }
          >
            {translate('ag.a.retire')}
          </Button>
        )}
      </Buttons>
    </div>
  );
}

// --- the board ---
