// Prepare: the table of what each lesson has, drafting materials with the course's AI agents (plan, start, follow,
// stop), the proposals beside the table, the sources, Ask's course knowledge and the time per week.
import { useEffect, useReducer, useState } from 'react';
import { openLessonsAt } from '../../frame/nav';
import { markBusy, markIdle } from '../../frame/pageHelpers';
import { ModeSwitch } from '../../frame/kit3';
import { ErrorLine, Progress, Warn, Why, WhySwitch, openInApp, t, units, useLoad, useRunFollower } from './parts';
import {
  KIND_PRINCIPLE, MATERIAL_KINDS, POLL_MS, TRY_FIRST, WEB_KINDS, canTryFirst, failedWhy, groupLessons, groupTodo, hindiToCheck, ideasDraft, isRunning, loadPrep, noText, otherRun, postRun, proposalCount, runDone, runStep, shownError,
  stopRun, textToCheck, timePerWeek, waitingFor, type Group, type PrepLesson, type PrepRecord, type Run, type RunState,
} from './prep';
import { MakeProject } from './Project';
import { ProposalsPanel } from './Proposals';
import { SlidesDialog, SourcesList } from './Sources';

type ViewId = 'table' | 'draft' | 'proposals' | 'sources' | 'ask' | 'time';

export function Prepare({ slug, refresh = 0 }: { slug: string; refresh?: number }) {
  const prep = useLoad(() => loadPrep(slug), [slug, refresh]);
  const [view, setView] = useState<ViewId>('table');
  const [run, dispatch] = useReducer(runStep, { at: 'idle' } as RunState);
  const [error, setError] = useState('');
  const [slides, setSlides] = useState<PrepLesson | null>(null);
  const rec = prep.value;

  // The record's run: a running one is followed here; others only show in the record.
  useEffect(() => {
    if (rec?.run && isRunning(rec.run)) dispatch({ type: 'run', run: rec.run });
  }, [rec?.run]);
  const current = run.at === 'running' || run.at === 'ended' ? run.run : (rec?.run ?? null);
  const running = run.at === 'running' ? run.run : isRunning(rec?.run) ? rec!.run! : null;
  useRunFollower(
    slug,
    running,
    POLL_MS,
    (r) => dispatch({ type: 'run', run: r }),
    (r) => {
      dispatch({ type: 'run', run: r ?? (running ? { ...running, state: 'stopped' } : null) });
      prep.reload();
    },
  );
  const busyKey = `prep:${slug}`;
  const runningId = running ? String(running.id) : null;
  useEffect(() => {
    if (runningId === null) return;
    markBusy(busyKey, slug);
    return () => markIdle(busyKey);
  }, [busyKey, slug, runningId]);

  if (!rec) return prep.error ? <p data-screen="prepare">{`${t('prep.cant')} ${prep.error}`}</p> : <p data-screen="prepare">…</p>;

  const proposals = proposalCount(rec);
  const views: { id: ViewId; label: string }[] = [
    { id: 'table', label: t('prep.v.table') },
    { id: 'draft', label: t('prep.v.draft') },
    { id: 'proposals', label: t('prep.v.proposals', { n: proposals }) },
    { id: 'sources', label: t('prep.v.sources') },
    { id: 'ask', label: t('prep.v.ask') },
    ...(rec.shape?.hours ? [{ id: 'time' as ViewId, label: t('prep.v.time') }] : []),
  ];
  const stop = async () => {
    setError('');
    try {
      dispatch({ type: 'run', run: await stopRun(slug) });
      prep.reload();
    } catch (e) {
      setError(shownError(e));
    }
  };
  const other = otherRun(running);

  return (
    <section className="cprep prep" data-screen="prepare" data-course={slug}>
      <WhySwitch />
      <ModeSwitch label={t('prep.views')} value={view} options={views} onChange={setView} />
      {other && running && <p className="tch-note" data-other-run>{t('prep.otherRun', { done: runDone(running), total: running.total ?? 0 })}</p>}
      {view === 'draft' && <DraftView slug={slug} rec={rec} run={run} current={current} other={other} dispatch={dispatch} setError={setError} stop={stop} onProject={prep.reload} openProposals={() => setView('proposals')} />}
      {view === 'ask' && <AskView slug={slug} rec={rec} run={run} current={current} other={other} dispatch={dispatch} setError={setError} stop={stop} />}
      {view === 'sources' && <SourcesList slug={slug} rec={rec} onChanged={prep.reload} />}
      {view === 'time' && <TimeView rec={rec} />}
      {(view === 'table' || view === 'proposals') && (
        <div className={view === 'proposals' ? 'prep-split' : undefined}>
          <LessonTable rec={rec} onSlides={setSlides} />
          {view === 'proposals' &&
            (rec.project ? (
              <ProposalsPanel slug={slug} runKey={current ? `${String(current.id)}:${current.state}` : ''} onChanged={prep.reload} onClose={() => setView('table')} />
            ) : (
              <MakeProject slug={slug} why="prep.needProject" onMade={prep.reload} />
            ))}
        </div>
      )}
      <ErrorLine text={error} />
      {slides && (
        <SlidesDialog
          slug={slug}
          lesson={slides}
          rec={rec}
          onClose={(changed) => {
            setSlides(null);
            if (changed) prep.reload();
          }}
        />
      )}
    </section>
  );
}

interface RunProps {
  slug: string;
  rec: PrepRecord;
  run: RunState;
  current: Run | null;
  other: boolean;
  dispatch: (e: Parameters<typeof runStep>[1]) => void;
  setError: (s: string) => void;
  stop: () => Promise<void>;
}

function DraftView(p: RunProps & { onProject: () => void; openProposals: () => void }) {
  const { slug, rec, run } = p;
  const [kind, setKind] = useState<string>('key-ideas');
  const [lang, setLang] = useState('en');
  const waiting = waitingFor(rec, kind, lang);
  const running = run.at === 'running' && run.run.job !== 'ask' ? run.run : null;
  const plan = async (limit?: number) => {
    p.setError('');
    try {
      const body: Record<string, unknown> = { job: 'materials', kind, lang, ...(limit ? { limit } : {}) };
      const a = await postRun(slug, body);
      if (a.plan) p.dispatch({ type: 'plan', plan: a.plan, start: { job: 'materials', kind, lang } });
    } catch (e) {
      p.setError(shownError(e));
      p.dispatch({ type: 'failed' });
    }
  };
  const start = async (planned: Record<string, unknown>, base: Record<string, unknown>) => {
    p.setError('');
    try {
      const a = await postRun(slug, { ...base, start: true, cap: planned.cap, limit: planned.limit });
      p.dispatch({ type: 'run', run: a.run ?? null });
    } catch (e) {
      p.setError(shownError(e));
      p.dispatch({ type: 'failed' });
    }
  };
  if (running) {
    return (
      <section className="tch-sec" data-run={running.state}>
        <h2>{t('prep.running', { n: runDone(running) + 1, total: running.total ?? 0 })}</h2>
        {running.now && <p>{running.now}</p>}
        <Progress run={running} />
        <p className="tch-note">{t('prep.used', { n: units(running.used) })}</p>
        <p className="tch-note">{t('prep.end.running')}</p>
        <button type="button" className="pane-btn" data-act="stop" onClick={() => void p.stop()}>
          {t('prep.stop')}
        </button>
      </section>
    );
  }
  if (run.at === 'ended' && run.run.job !== 'ask') return <ResultBox run={run.run} onProposals={p.openProposals} onDismiss={() => p.dispatch({ type: 'dismiss' })} />;
  const principle = KIND_PRINCIPLE[kind as keyof typeof KIND_PRINCIPLE];
  return (
    <section className="tch-sec" data-draft>
      <label className="tch-field">
        <span>{t('prep.material')}</span>
        <select data-field="kind" value={kind} onChange={(e) => setKind(e.target.value)}>
          {MATERIAL_KINDS.map((k) => (
            <option key={k} value={k}>
              {t(`mat.${k}`)}
            </option>
          ))}
        </select>
      </label>
      <label className="tch-field">
        <span>{t('prep.language')}</span>
        <select data-field="lang" value={lang} onChange={(e) => setLang(e.target.value)}>
          <option value="en">{t('prep.lang.en')}</option>
          <option value="hi">{t('prep.lang.hi')}</option>
        </select>
      </label>
      <Why principle={principle} />
      {WEB_KINDS.includes(kind) && <p className="tch-note">{t(rec.jobs?.web ? 'mat.webNote' : 'mat.webOff')}</p>}
      {kind === 'rubric' && <p className="tch-note">{t('mat.rubricNote')}</p>}
      <p data-waiting>{t('prep.waiting', { n: waiting })}</p>
      {!rec.project ? (
        <MakeProject slug={slug} why="prep.needProject" onMade={p.onProject} />
      ) : (
        waiting > 0 &&
        !p.other &&
        run.at !== 'planned' && (
          <div className="v3-btns">
            {canTryFirst(waiting) && (
              <button type="button" className="pane-btn" data-act="try-first" onClick={() => void plan(TRY_FIRST)}>
                {t('prep.tryFirst', { n: TRY_FIRST })}
              </button>
            )}
            <button type="button" className="pane-btn primary" data-act="look" onClick={() => void plan()}>
              {t('prep.look')}
            </button>
          </div>
        )
      )}
      {run.at === 'planned' && run.start.job === 'materials' && <PlanBox plan={run.plan} waiting={waiting} kind={kind} lang={lang} onStart={() => void start(run.plan, run.start)} onCancel={() => p.dispatch({ type: 'cancel' })} />}
    </section>
  );
}

function PlanBox({ plan, waiting, kind, lang, onStart, onCancel }: { plan: Record<string, unknown>; waiting: number; kind: string; lang: string; onStart: () => void; onCancel: () => void }) {
  const lessons = Number(plan.lessons ?? 0);
  if (!lessons) {
    return (
      <div className="cprep-box" data-plan="empty">
        <p>{t('prep.nothing')}</p>
        <button type="button" className="pane-btn" onClick={onCancel}>
          {t('prep.cancel')}
        </button>
      </div>
    );
  }
  const web = WEB_KINDS.includes(kind);
  return (
    <div className="cprep-box" data-plan>
      <p>{t('prep.plan', { lessons, tokens: units(Number(plan.tokens ?? 0)), cap: units(Number(plan.cap ?? 0)), model: String(plan.model ?? '') })}</p>
      {plan.limit === undefined && plan.room !== undefined && lessons < waiting && <p className="tch-note">{t('prep.planRoom')}</p>}
      {web && <p className="tch-note">{t('mat.planWeb', { searches: Number(plan.searches ?? 0), cost: String(plan.searchCost ?? ''), left: Number(plan.searchesLeft ?? 0) })}</p>}
      <p className="tch-note">{lang === 'hi' ? t('mat.planHi') : web ? t('mat.planWebNoCritic') : plan.critic ? t('prep.planCritic', { model: String(plan.critic) }) : t('prep.planNoCritic')}</p>
      <p className="tch-note">{t('prep.planNote')}</p>
      <button type="button" className="pane-btn primary" data-act="start" onClick={onStart}>
        {t('prep.start')}
      </button>
      <button type="button" className="pane-btn" onClick={onCancel}>
        {t('prep.cancel')}
      </button>
    </div>
  );
}

function ResultBox({ run, ask, onProposals, onDismiss }: { run: Run; ask?: boolean; onProposals?: () => void; onDismiss: () => void }) {
  const why = failedWhy(run);
  const n = Array.isArray(run.done) ? run.done.length : 0;
  return (
    <section className="tch-sec" data-run={run.state} data-result>
      {run.state === 'failed' ? <Warn>{t('prep.end.failed')}</Warn> : <p>{t(`prep.end.${run.state}`)}</p>}
      <p>{t(ask ? 'prep.askResult' : 'prep.result', { done: n, skipped: Array.isArray(run.skipped) ? run.skipped.length : 0, failed: Array.isArray(run.failed) ? run.failed.length : 0 })}</p>
      {why && <p className="tch-note">{t('prep.failedWhy', { list: why })}</p>}
      {!run.record && run.recordError && <p className="tch-note">{run.recordError}</p>}
      <div className="v3-btns">
        {!ask && onProposals && (
          <button type="button" className="pane-btn primary" onClick={onProposals}>
            {t('prep.toProposals', { n })}
          </button>
        )}
        {run.record && (
          <button type="button" className="pane-btn" onClick={() => openInApp(run.record)}>
            {t('prep.runRecord')}
          </button>
        )}
        <button type="button" className="pane-btn" onClick={onDismiss}>
          {t('prep.ok')}
        </button>
      </div>
    </section>
  );
}

function AskView(p: RunProps) {
  const { slug, rec, run } = p;
  const running = run.at === 'running' && run.run.job === 'ask' ? run.run : null;
  const plan = async () => {
    p.setError('');
    try {
      const a = await postRun(slug, { job: 'ask' });
      if (a.plan) p.dispatch({ type: 'plan', plan: a.plan, start: { job: 'ask' } });
    } catch (e) {
      p.setError(shownError(e));
      p.dispatch({ type: 'failed' });
    }
  };
  const start = async (key: unknown) => {
    try {
      const a = await postRun(slug, { job: 'ask', start: true, key });
      p.dispatch({ type: 'run', run: a.run ?? null });
    } catch (e) {
      p.setError(shownError(e));
      p.dispatch({ type: 'failed' });
    }
  };
  const planned = run.at === 'planned' && run.start.job === 'ask' ? run.plan : null;
  const count = (k: string) => (Array.isArray(planned?.[k]) ? (planned![k] as unknown[]).length : Number(planned?.[k] ?? 0));
  const something = planned && ['add', 'remove', 'attach', 'create'].some((k) => count(k) > 0);
  return (
    <section className="tch-sec" data-ask>
      <p>{t('prep.askIntro')}</p>
      {running ? (
        <>
          <p>{t('prep.running', { n: runDone(running) + 1, total: running.total ?? 0 })}</p>
          {running.now && <p>{running.now}</p>}
          <Progress run={running} />
          <button type="button" className="pane-btn" onClick={() => void p.stop()}>
            {t('prep.stop')}
          </button>
        </>
      ) : run.at === 'ended' && run.run.job === 'ask' ? (
        <ResultBox run={run.run} ask onDismiss={() => p.dispatch({ type: 'dismiss' })} />
      ) : planned ? (
        something ? (
          <div className="cprep-box">
            <p>{t('prep.askPlan', { add: count('add'), remove: count('remove') })}</p>
            {planned.newKb === true && <p>{t('prep.askNewKb')}</p>}
            <p>{count('create') ? t('prep.askCreate', { n: count('create') }) : t('prep.askAttach', { n: count('attach') })}</p>
            <p className="tch-note">{t('prep.askNote')}</p>
            <button type="button" className="pane-btn primary" onClick={() => void start(planned.key)}>
              {t('prep.start')}
            </button>
            <button type="button" className="pane-btn" onClick={() => p.dispatch({ type: 'cancel' })}>
              {t('prep.cancel')}
            </button>
          </div>
        ) : (
          <p>{t('prep.askSame')}</p>
        )
      ) : (
        rec.ask?.on === true &&
        !p.other && (
          <button type="button" className="pane-btn primary" onClick={() => void plan()}>
            {t('prep.askUpdate')}
          </button>
        )
      )}
    </section>
  );
}

function TimeView({ rec }: { rec: PrepRecord }) {
  const time = timePerWeek(rec);
  if (!time || !time.weeks.length) return <p className="tch-note">{t('time.note')}</p>;
  return (
    <section className="tch-sec" data-time>
      <p>{t(time.sessions ? 'time.sumS' : 'time.sum', { h: time.perWeek, n: time.weeks.length })}</p>
      {time.heavy > 0 && <Warn>{t('time.heavy', { n: time.heavy })}</Warn>}
      <ul>
        {time.weeks.map((w) => (
          <li key={w.title} data-week-time={w.state}>
            {w.title}: {t(`time.${w.state}`, { h: w.reading, of: time.perWeek })}
          </li>
        ))}
      </ul>
    </section>
  );
}

function LessonTable({ rec, onSlides }: { rec: PrepRecord; onSlides: (l: PrepLesson) => void }) {
  const groups = groupLessons(rec.lessons);
  const [open, setOpen] = useState<Set<number>>(() => new Set([0]));
  const toggle = (i: number) =>
    setOpen((s) => {
      const next = new Set(s);
      if (next.has(i)) next.delete(i);
      else next.add(i);
      return next;
    });
  if (!groups.length) return <p className="tch-note">{t('ca.noLessons')}</p>;
  return (
    <div className="prep-table" data-lessons={rec.lessons.length}>
      {groups.map((g, i) => (
        <section key={i} className="tch-sec" data-group={i}>
          <button type="button" className="prep-group" aria-expanded={open.has(i)} onClick={() => toggle(i)}>
            <strong>{g.section || t('prep.noSection')}</strong> <small>{groupLine(g)}</small>
          </button>
          {open.has(i) && (
            <table>
              <thead>
                <tr>
                  {['lesson', 'video', 'text', 'hindi', 'ideas', 'also'].map((c) => (
                    <th key={c}>{t(`prep.col.${c}`)}</th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {g.lessons.map((l) => (
                  <LessonRow key={l.slug} l={l} onSlides={onSlides} />
                ))}
              </tbody>
            </table>
          )}
        </section>
      ))}
    </div>
  );
}

function groupLine(g: Group): string {
  const todo = groupTodo(g);
  const count = t('prep.nLessons', { n: g.lessons.length });
  return [count, ...(todo.length ? todo.map((x) => t(x.key, { n: x.n })) : [t('prep.weekDone')])].join(' · ');
}

function LessonRow({ l, onSlides }: { l: PrepLesson; onSlides: (l: PrepLesson) => void }) {
  const ideas = (l.proposals ?? []).includes('key-ideas-en') ? 'proposal' : l.keyIdeas === 'shown' ? 'shown' : ideasDraft(l) ? 'draft' : 'out';
  const also = [
    ...(l.try ? [t('prep.try')] : []),
    ...MATERIAL_KINDS.filter((k) => k !== 'key-ideas' && ((l.proposals ?? []).some((p) => p.startsWith(`${k}-`)) || (l.materials?.[k] ?? 0) > 0)).map((k) => t(`mat.${k}`)),
  ];
  return (
    <tr data-lesson={l.slug}>
      <td>
        <button type="button" className="page-link" onClick={() => l.url && openLessonsAt(`${l.url.replace(/#.*$/, '')}#kelm-teach`)}>
          {l.title}
        </button>
      </td>
      <td>{l.video === 'video' ? '✓' : l.video === 'soon' ? t('prep.soon') : '–'}</td>
      <td>
        {noText(l) ? (
          <button type="button" className="chip" data-act="slides" onClick={() => onSlides(l)}>
            {t('prep.addSlides')}
          </button>
        ) : textToCheck(l) ? (
          t('prep.textCheck')
        ) : (
          t('prep.passages', { n: l.text?.passages ?? 0 })
        )}
      </td>
      <td>{(l.hindi?.passages ?? 0) === 0 ? '–' : hindiToCheck(l) ? t('prep.textCheck') : '✓'}</td>
      <td data-ideas={ideas}>{t(`prep.ideas.${ideas}`)}</td>
      <td>{also.join(', ')}</td>
    </tr>
  );
}
