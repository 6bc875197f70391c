// Agency: the unit's chart of desks with their assistants, the wizard that writes an assistant's job, an assistant's
// versions, and the board where approvers answer the drafts.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useBarKeep, useBarOverDialogs, type Receipt } from '../../../frame/bar';
import { translate, translateCount } from '../../../i18n/lang';
import { Button, Buttons, confirmDialog, Dialog, EmptyLine, Loading, Said, Tabs, useStudio } from '../../../frame/kit3';
import { get, post, refusalText } from './api';
import { api } from '../../../frame/apiCore';
import { listField } from './booking';
import {
  boardByDesk,
  chartDesks,
  checkUpTo,
  CREATE_DESKS,
  deskApprovers,
  holdLeft,
  jobBody,
  jobChanges,
  jobFromDesk,
  oneYesJob,
  readAssistantRecord,
  readChart,
  readDraft,
  readRegistry,
  routeText,
  runNowBlock,
  runWhyKey,
  versionMark,
  WIZARD_STEPS,
  yesEnabled,
  yesRoles,
  type Assistant,
  type Chart,
  type Draft,
  type Job,
  type Registry,
  type WizardStep,
} from './agency';
import { CloseButton } from './dayParts';
import './officeDay.css';

const agencyPath = (unit: string, rest: string) => `/v1/agency/${encodeURIComponent(unit)}/${rest}`;
const deskName = (key: string) => translate(`ag.desk.${key}`);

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

function Board({ unit, order, head }: { unit: string; order: string[]; head: boolean }) {
  const [items, setItems] = useState<Draft[] | null>(null);
  const [filter, setFilter] = useState<'all' | 'mine'>('all');
  const [open, setOpen] = useState<string | null>(null);
  const [error, setError] = useState('');
  const load = useCallback(() => {
    get<{ items?: unknown[] }>(agencyPath(unit, 'board')).then(
      (b) => setItems((Array.isArray(b?.items) ? b.items : []).map(readDraft)),
      (e) => {
        setItems([]);
        setError(refusalText(e));
      },
    );
  }, [unit]);
  useEffect(load, [load]);
  const [now, setNow] = useState(Date.now());
  const held = items?.some((d) => d.send.state === 'held');
  useEffect(() => {
    if (!held) return;
    const t = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(t);
  }, [held]);

  if (!items) return <Loading />;
  const shown = filter === 'all' ? items : items.filter((d) => d.may.yes || d.may.undo);
  return (
    <div className="od-board">
      <Tabs
        label={translate('ag.tab.board')}
        value={filter}
        onChange={setFilter}
        tabs={[
          { id: 'all', label: translate('ag.b.all') },
          { id: 'mine', label: translate('ag.b.mine') },
        ]}
      />
      {error && <Said ok={false}>{error}</Said>}
      {shown.length === 0 && <EmptyLine>{translate('ag.b.none')}</EmptyLine>}
      {boardByDesk(shown, order).map((g) => (
        <div key={g.desk}>
          <h3>{deskName(g.desk)}</h3>
          <ul className="ou-list">
            {g.items.map((d) => (
              <li key={d.id} data-draft={d.id} data-state={d.state}>
                <button type="button" className="ou-row" onClick={() => setOpen(d.id)}>
                  <span>{d.title || translate('ag.p.withheld')}</span>
                  <span className="ou-chip">{d.send.state === 'held' ? translate('ag.p.heldFor', { left: holdLeft(d.send.holdUntil, now) }) : translate(`ag.d.${d.state}`)}</span>
                </button>
              </li>
            ))}
          </ul>
        </div>
      ))}
      {open && (
        <DraftDialog
          unit={unit}
          id={open}
          head={head}
          onClose={() => {
            setOpen(null);
            load();
          }}
        />
      )}
    </div>
  );
}

function DraftDialog({ unit, id, head, onClose }: { unit: string; id: string; head: boolean; onClose: () => void }) {
  const [d, setD] = useState<Draft | null>(null);
  const [gone, setGone] = useState(false);
  const [checked, setChecked] = useState<Set<number>>(new Set());
  const [note, setNote] = useState<string | null>(null);
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const [now, setNow] = useState(Date.now());
  const path = agencyPath(unit, `drafts/${encodeURIComponent(id)}`);
  useEffect(() => {
    get<unknown>(path).then(
      (v) => setD(readDraft(v)),
      () => setGone(true),
    );
  }, [path]);
  useEffect(() => {
    if (d?.send.state !== 'held') return;
    const t = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(t);
  }, [d?.send.state]);

  // Why it goes back is written in the studio bar to the assistant and kept on the page; the receipt's undo puts
  // back what was there. The first Send back opens the bar, the second sends.
  const noteRef = useRef<string | null>(note);
  noteRef.current = note;
  const keepNote = useCallback(
    async (words: string): Promise<Receipt> => {
      const before = noteRef.current;
      setNote(words);
      setSaid(null);
      return { t: translate('ag.p.noteKept'), undo: async () => (setNote(before), translate('ag.p.noteAsWas')) };
    },
    [],
  );
  const writeNote = useBarKeep('draft-back', 'ag.p.note', keepNote, 500, { name: d?.assistant || translate('ag.p.theAssistant'), sub: 'ag.p.noteSub' });
  useBarOverDialogs();
  const oneYes = async () => {
    if (!d) return;
    try {
      const a = readAssistantRecord(await get<unknown>(agencyPath(unit, `assistants/${encodeURIComponent(d.assistantId)}`)));
      const inUse = a?.versions.find((v) => v.version === a.version)?.job;
      if (!a || !inUse) return setSaid({ ok: false, text: translate('ag.a.loadErr', { why: translate('ag.unreadable') }) });
      await api<unknown>(agencyPath(unit, `assistants/${encodeURIComponent(a.id)}`), { method: 'PUT', body: jobBody(oneYesJob({ ...inUse, name: a.name }, d.action), false) });
      setSaid({ ok: true, text: translate('ag.p.oneYesMade', { name: a.name }) });
    } catch (e) {
      setSaid({ ok: false, text: refusalText(e) });
    }
  };

  const answer = async (what: 'yes' | 'back' | 'drop' | 'undo') => {
    if (!d) return;
    if (what === 'back' && !note?.trim()) {
      setSaid(null);
      return writeNote();
    }
    const body: Record<string, unknown> = { version: d.version };
    if (what === 'yes') body.checked = [...checked].sort((a, b) => a - b);
    if (what === 'back') body.note = note?.trim().slice(0, 500);
    try {
      const a = await post<Record<string, unknown>>(`${path}/${what}`, body);
      const next = readDraft(a?.draft ?? a);
      if (next.id) setD(next);
      const waits = a?.waits === 'second';
      const sendingOff = (a?.sending as { on?: boolean } | undefined)?.on === false;
      setSaid({ ok: true, text: translate(what !== 'yes' ? `ag.p.done.${what}` : waits ? 'ag.p.yesWaits' : sendingOff ? 'ag.p.yesOff' : 'ag.p.yesSent') });
    } catch (e) {
      setSaid({ ok: false, text: refusalText(e) });
    }
  };

  return (
    <Dialog title={d?.title || translate('ag.p.title')} className="od-draft">
      {gone && <Said ok={false}>{translate('ag.p.gone')}</Said>}
      {!d && !gone && <Loading />}
      {d && (
        <>
          <p>
            {translate(`ag.kind.${d.kind}`)} · {translate(`ag.d.${d.state}`)} · {translate('ag.p.hold', { n: d.hold })}
          </p>
          <ol className="od-lines">
            {d.lines.map((l, i) => (
              <li key={i} className={l.ai ? 'ai' : ''}>
                {d.kind === 'minutes' && (
                  <input type="checkbox" aria-label={translate('ag.p.checkLine')} checked={checked.has(i)} onChange={(e) => setChecked((s) => new Set(e.target.checked ? [...s, i] : [...s].filter((x) => x !== i)))} />
                )}
                {l.text}
                {l.ai && <span className="ou-chip">{translate('ag.p.ai')}</span>}
              </li>
            ))}
          </ol>
          <DraftRoute d={d} />
          {d.send.state === 'held' && <p>{translate('ag.p.heldFor', { left: holdLeft(d.send.holdUntil, now) })}</p>}
          {d.stuck && <p className="od-note">{translate(`ag.p.stuck.${d.stuck}`)}</p>}
          {d.stuck === 'nobody' && <p className="od-note">{translate('ag.p.whoCan', { roles: yesRoles(d).map(roleWords).join(', ') })}</p>}
          {note !== null && note !== '' && (
            <p className="ou-field">
              <span>{translate('ag.p.note')}</span> <q className="ou-reason">{note}</q>
            </p>
          )}
        </>
      )}
      {said && <Said ok={said.ok}>{said.text}</Said>}
      <Buttons>
        {d?.may.yes && (
          <Button kind="primary" disabled={!yesEnabled(d, checked)} onClick={() => void answer('yes')}>
            {translate('ag.p.yes')}
          </Button>
        )}
        {d?.may.back && <Button onClick={() => void answer('back')}>{translate('ag.p.back')}</Button>}
        {d?.stuck === 'one-person' && head && d.assistantId && <Button onClick={() => void oneYes()}>{translate('ag.p.oneYes')}</Button>}
        {d?.may.drop && <Button onClick={() => void answer('drop')}>{translate('ag.p.drop')}</Button>}
        {d?.may.undo && d.send.state === 'held' && <Button onClick={() => void answer('undo')}>{translate('ag.p.undo', { left: holdLeft(d.send.holdUntil, now) })}</Button>}
        <CloseButton onClose={onClose} />
      </Buttons>
    </Dialog>
  );
}

const roleWords = (role: string) => (role === 'head' ? translate('ag.p.theHead') : role);

/** Where a draft goes, what it read, whose yes it needs (and how many hold each role) and the yeses given. */
function DraftRoute({ d }: { d: Draft }) {
  const roles = yesRoles(d);
  return (
    <dl className="ou-facts od-route">
      {d.action && (
        <>
          <dt>{translate('ag.p.goes')}</dt>
          <dd>
            {d.action}
            {d.meeting ? ` · ${[d.meeting.label, d.meeting.day].filter(Boolean).join(' · ')}` : d.object ? ` · ${d.object}` : ''}
            {d.meeting?.members.length ? ` · ${d.meeting.members.join(', ')}` : ''}
          </dd>
        </>
      )}
      {d.sources.length > 0 && (
        <>
          <dt>{translate('ag.p.read')}</dt>
          <dd>{d.sources.join(', ')}</dd>
        </>
      )}
      {roles.length > 0 && (
        <>
          <dt>{translate('ag.p.yesFrom')}</dt>
          <dd>{roles.map((r) => translateCount('ag.p.holders', d.holders[r] ?? 0, { role: roleWords(r), n: d.holders[r] ?? 0 })).join(translate('ag.p.then'))}</dd>
        </>
      )}
      <dt>{translate('ag.p.given')}</dt>
      <dd>{d.keys.length ? d.keys.map((k) => (k.mine ? translate('ag.p.yours', { role: roleWords(k.role) }) : roleWords(k.role))).join(', ') : translate('ag.p.noneYet')}</dd>
    </dl>
  );
}

// --- work and asking the agency ---

/** Declares the agency to the studio bar and opens the bar on it. */
function AskInBar({ route }: { route: (words: string) => Promise<Receipt> }) {
  const open = useBarKeep('agency-ask', 'ag.ask.label', route, 200, { name: translate('ag.ask.agency'), sub: 'ag.ask.sub' });
  useEffect(() => {
    open();
  }, [open]);
  return null;
}

interface WorkAnswer {
  runner?: { on?: boolean; why?: string };
  agency?: string;
  month?: { usedMin?: number; capMin?: number };
  tasks?: { id: string; title: string; state: string }[];
}

function Work({ unit, head, assistants }: { unit: string; head: boolean; assistants: { id: string; name: string }[] }) {
  const [work, setWork] = useState<WorkAnswer | null>(null);
  const [text, setText] = useState('');
  const [routed, setRouted] = useState<{ assistant?: string; name?: string; action?: string; why?: string[]; sure?: boolean } | null>(null);
  const [other, setOther] = useState('');
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const load = useCallback(() => {
    get<WorkAnswer>(agencyPath(unit, 'work')).then(setWork, () => setWork(null));
  }, [unit]);
  useEffect(load, [load]);
  const runnerOn = work?.runner?.on === true;
  // The request is typed in the studio bar: blanks collapsed, at most 200 characters, then routed to a desk.
  const route = async (words: string): Promise<Receipt> => {
    const request = routeText(words);
    setText(request);
    try {
      setRouted(await post<typeof routed>(agencyPath(unit, 'route'), { text: request }));
      setSaid(null);
      return { t: translate('ag.ask.routedTo', { request }) };
    } catch (e) {
      setSaid({ ok: false, text: refusalText(e) });
      return { t: refusalText(e), colour: 'danger' };
    }
  };
  // The bar takes the request only once the head asks, so the agency is the bar's newest destination then.
  const [asking, setAsking] = useState(0);
  const make = async (agent: string, action: string | undefined, isRouted: boolean) => {
    try {
      await post(agencyPath(unit, 'tasks'), { agent, title: routeText(text), ...(action ? { action } : {}), routed: isRouted });
      setSaid({ ok: true, text: translate('ag.ask.made') });
      setRouted(null);
      setText('');
      load();
    } catch (e) {
      setSaid({ ok: false, text: refusalText(e) });
    }
  };
  const switchAgency = (on: boolean) => void post(agencyPath(unit, 'switch'), { on }).then(load, (e) => setSaid({ ok: false, text: refusalText(e) }));
  return (
    <div className="od-block" data-block="work">
      <h2>{translate('ag.work.title')}</h2>
      {!work ? (
        <p className="od-note">{translate('ag.ask.no.unknown')}</p>
      ) : (
        <p>
          {runnerOn ? translate('ag.work.on') : translate(`ag.work.why.${work.runner?.why ?? 'switch'}`)} · {translate('ag.work.month', { used: work.month?.usedMin ?? 0, cap: work.month?.capMin ?? 1200 })} ·{' '}
          {translate(work.agency === 'on' ? 'ag.work.agencyOn' : 'ag.work.agencyOff')}
          {head && (
            <>
              {' '}
              <Button onClick={() => switchAgency(work.agency !== 'on')}>{translate(work.agency === 'on' ? 'ag.a.pause' : 'ag.a.on')}</Button>
            </>
          )}
        </p>
      )}
      {!!work?.tasks?.length && (
        <ul className="ou-list">
          {work.tasks.map((t) => (
            <li key={t.id}>
              {t.title} · {t.state}
            </li>
          ))}
        </ul>
      )}
      {head && runnerOn && (
        <div className="od-ask">
          <p className="ou-field od-wide">
            <span>{translate('ag.ask.label')}</span> {text && <q className="ou-reason">{text}</q>}
          </p>
          <Button onClick={() => setAsking((n) => n + 1)}>{translate('ag.ask.send')}</Button>
          {asking > 0 && <AskInBar key={asking} route={route} />}
          {routed && (
            <div className="od-routed">
              <p>
                {routed.name ? translate(routed.sure ? 'ag.ask.sure' : 'ag.ask.unsure', { name: routed.name }) : translate('ag.ask.nobody')}
                {routed.action ? ` · ${routed.action}` : ''}
                {routed.why?.length ? ` · ${translate('ag.ask.why', { words: routed.why.slice(0, 5).join(', ') })}` : ''}
              </p>
              <Buttons>
                {routed.assistant && (
                  <Button kind="primary" onClick={() => void make(routed.assistant as string, routed.action, true)}>
                    {translate('ag.ask.make')}
                  </Button>
                )}
                <select aria-label={translate('ag.ask.other')} value={other} onChange={(e) => setOther(e.target.value)}>
                  <option value="">{translate('ag.ask.other')}</option>
                  {assistants
                    .filter((a) => a.id !== routed.assistant)
                    .map((a) => (
                      <option key={a.id} value={a.id}>
                        {a.name}
                      </option>
                    ))}
                </select>
                <Button disabled={!other} onClick={() => void make(other, undefined, false)}>
                  {translate('ag.ask.makeOther')}
                </Button>
              </Buttons>
            </div>
          )}
        </div>
      )}
      {said && <Said ok={said.ok}>{said.text}</Said>}
    </div>
  );
}
