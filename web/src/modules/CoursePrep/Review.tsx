// The course review: machine and AI findings against the standards, the teacher's decisions, saving and rounds.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { api } from '../../frame/apiCore';
import { useDirty } from '../../frame/dirty';
import { openLessonsAt } from '../../frame/nav';
import { ErrorLine, Why, WhySwitch, openInApp, t, useLoad, useRunFollower } from './parts';
import { createNoteHolder, heldNotesContext, type NoteHolder } from '../../frame/noteHolder';
import { studioBar, useBarContext, type BarDestination, type ScreenContext } from '../../frame/bar';
import { coursePath, failedWhy, isRunning, postRun, readRun, shownError, stopRun, type Run } from './prep';
import { MakeProject } from './Project';
import { EFFORTS, addAiFindings, canSignOff, keepDecisions, mergeReview, needsWork, nextRound, reviewGroups, standardLabel, tally, type Effort, type Finding, type Review, type ReviewGroup, type Standards } from './review';
import { standardPrinciple } from './why';

export const REVIEW_POLL_MS = 3000;

interface Server {
  aiOn?: boolean;
  ai?: { run?: string | number; model?: string; findings?: Finding[]; unquoted?: number };
  fresh?: Finding[];
  review?: Review;
  sha?: string;
  project?: boolean;
  design?: boolean;
  standards?: Standards;
}

// Notes on findings are written in the studio bar to this screen and wait on their card, with an undo.
const NOTE_TO: BarDestination = { id: 'rev-note', audience: 'self', label: 'rev.noteTo', sub: 'rev.noteToSub', placeholder: 'rev.notePh', private: true, needs: [] };
const aboutFinding = (f: Finding) => ({ label: t('rev.noteAbout', { std: standardLabel(f.std, t) }), kind: 'review', ref: f.key });

export function CourseReview({ slug }: { slug: string }) {
  const rec = useLoad(() => api<Server>(coursePath(slug, 'review')).then((r) => r ?? {}), [slug]);
  const [review, setReview] = useState<Review | null>(null);
  const [sha, setSha] = useState<string | undefined>();
  const [dirty, setDirty] = useState(false);
  const [said, setSaid] = useState('');
  const [error, setError] = useState('');
  const holder = useRef<NoteHolder<string> | null>(null);
  holder.current ??= createNoteHolder<string>();
  const notes = holder.current;
  const noteVersion = useSyncExternalStore(notes.subscribe, notes.version);
  const [openAll, setOpenAll] = useState(false);
  const heldNotes = (review?.findings ?? []).some((f) => !f.decision && notes.get(f.key) !== '');
  useDirty(dirty || heldNotes);
  const noteKeys = review && review.signedOff === null ? review.findings.filter((f) => !f.decision && (needsWork(f) || f.who === 'you')).map((f) => f.key).join('\n') : '';
  const bar = useMemo<ScreenContext>(
    () =>
      heldNotesContext(slug, NOTE_TO, notes, noteKeys ? noteKeys.split('\n') : [], (about) => (about?.kind === 'review' ? about.ref : undefined), () => ({
        kept: t('rev.noteKept'),
        undone: t('rev.noteUndone'),
        newer: t('rev.noteNewer'),
        gone: t('sbar.r.tooLate'),
      })),
    [slug, noteKeys, notes],
  );
  useBarContext(bar);
  const [run, setRun] = useState<Run | null>(null);
  const [plan, setPlan] = useState<Record<string, unknown> | null>(null);
  useEffect(() => {
    readRun(slug).then(
      (r) => r?.job === 'review' && setRun(r),
      () => { /* no run is followed; the page shows the review as last saved */ },
    );
  }, [slug]);
  useRunFollower(slug, run, REVIEW_POLL_MS, setRun, (r) => {
    setRun(r);
    rec.reload();
  });
  useEffect(() => {
    if (!rec.value) return;
    const merged = mergeReview(Array.isArray(rec.value.fresh) ? rec.value.fresh : [], rec.value.review);
    setReview((mine) => (mine && dirty ? keepDecisions(merged, mine.findings) : merged));
    setSha(rec.value.sha);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [rec.value]);
  if (!rec.value || !review) return rec.error ? <p data-screen="review">{rec.error}</p> : <p>…</p>;
  if (!rec.value.project) return <MakeProject slug={slug} why="rev.needProject" onMade={rec.reload} />;
  const change = (key: string, patch: Partial<Finding>) => {
    // A note that went with a decision no longer waits on its card.
    if (patch.decision) notes.drop(key);
    setReview({ ...review, findings: review.findings.map((f) => (f.key === key ? { ...f, ...patch } : f)) });
    setDirty(true);
    setSaid('');
  };
  const save = async (signOff: boolean) => {
    setError('');
    try {
      const a = await api<{ review?: Review; sha?: string }>(coursePath(slug, 'review'), { method: 'POST', body: { review, sha, signOff } });
      if (a?.review) setReview(a.review);
      setSha(a?.sha);
      setDirty(false);
      setSaid(t(signOff ? 'rev.signedOffNow' : 'rev.saved'));
    } catch (e) {
      const text = shownError(e);
      if (/changed elsewhere/i.test(text)) {
        rec.reload();
        setSaid(t('rev.conflict'));
      } else setError(text);
    }
  };
  const c = tally(review);
  const groups = reviewGroups(review, rec.value.standards);
  const open = review.signedOff === null;
  const card = (f: Finding) => <FindingCard key={f.key} f={f} roundOpen={open} note={notes.get(f.key)} standards={rec.value!.standards} onChange={(p) => change(f.key, p)} />;
  return (
    <section className="cprep rev" data-screen="review" data-course={slug} data-notes={noteVersion}>
      <WhySwitch />
      <p>{t('rev.intro')}</p>
      {!rec.value.design && <p className="tch-note">{t('rev.noDesign')}</p>}
      <p data-tally>{t('rev.tally', { work: c.work, open: c.open, present: c.present, yours: c.yours, platform: c.platform })}</p>
      {review.round > 1 && review.fixed.length > 0 && (
        <section className="cprep-box" data-fixed>
          <h3>{t('rev.fixedSince', { n: review.round - 1 })}</h3>
          <ul>
            {review.fixed.map((f) => (
              <li key={f.key}>
                <strong>{standardLabel(f.std, t)}</strong> {f.says}
              </li>
            ))}
          </ul>
        </section>
      )}
      <AiBox
        server={rec.value}
        review={review}
        run={run}
        plan={plan}
        onLook={() => postRun(slug, { job: 'review' }).then((a) => setPlan(a.plan ?? null), (e: unknown) => setError(shownError(e)))}
        onStart={() =>
          postRun(slug, { job: 'review', start: true, cap: plan?.cap }).then(
            (a) => {
              setPlan(null);
              setRun(a.run ?? null);
            },
            (e: unknown) => setError(shownError(e)),
          )
        }
        onCancel={() => setPlan(null)}
        onStop={() => void stopRun(slug).then(setRun, (e: unknown) => setError(shownError(e)))}
        onAdd={(ai) => {
          setReview(addAiFindings(review, ai));
          setDirty(true);
        }}
      />
      <button type="button" className="pane-btn" data-open-all disabled={openAll} onClick={() => setOpenAll(true)}>
        {t('rev.openAll')}
      </button>
      {groups.map((g) => (
        <GroupBox key={`${g.id}${openAll ? ':all' : ''}`} g={g} openAll={openAll}>
          {g.findings.map(card)}
        </GroupBox>
      ))}
      {review.signedOff ? (
        <>
          <p>{t('rev.signedOff', { n: review.signedOff.round })}</p>
          <button
            type="button"
            className="pane-btn"
            onClick={() => {
              setReview(nextRound(review));
              setDirty(true);
            }}
          >
            {t('rev.nextRound', { n: review.round + 1 })}
          </button>
        </>
      ) : (
        <>
          <p className="tch-note">{canSignOff(review) ? t('rev.allDecided') : `${t('rev.toDecide', { n: c.open })} ${t('lines9d.critNeeded')}`}</p>
          <div className="v3-btns">
            <button type="button" className="pane-btn" disabled={!dirty} onClick={() => void save(false)}>
              {t('rev.save')}
            </button>
            <button type="button" className="pane-btn primary" disabled={!canSignOff(review)} onClick={() => void save(true)}>
              {t('rev.signOff', { n: review.round })}
            </button>
          </div>
        </>
      )}
      {said && <p role="status">{said}</p>}
      <ErrorLine text={error} />
      <p className="tch-note">{t('rev.credit')}</p>
    </section>
  );
}

function GroupBox({ g, openAll, children }: { g: ReviewGroup; openAll: boolean; children: ReactNode }) {
  const [open, setOpen] = useState(g.open || openAll);
  const title = g.id.startsWith('g:') ? groupTitle(g.id.slice(2)) : t(`rev.grp.${g.id}`);
  const note = { high: 'rev.highNote', india: 'rev.indiaNote', yours: 'rev.yoursNote' }[g.id];
  return (
    <details className="cprep-group" data-group={g.id} open={open} onToggle={(e) => setOpen((e.target as HTMLDetailsElement).open)}>
      <summary>
        {title} <span className="chip">{g.findings.length}</span>
      </summary>
      {note && <p className="tch-note">{t(note)}</p>}
      <ul>{children}</ul>
    </details>
  );
}

/** An OSCQR group's title from the catalogue, or its id when the catalogue has none. */
function groupTitle(id: string): string {
  const key = `rev.g.${id}`;
  const text = t(key);
  return text === key ? id : text;
}

function standardWords(std: string, standards: Standards | undefined): string {
  const m = /^oscqr-(\d+)$/.exec(std);
  if (m) return standards?.oscqr?.find((s) => String(s.id) === m[1] || s.id === std)?.words ?? '';
  const s = standards?.india?.find((x) => x.id === std);
  return s ? [s.words, s.source].filter(Boolean).join(' · ') : '';
}

function FindingCard({ f, roundOpen, note, standards, onChange }: { f: Finding; roundOpen: boolean; note: string; standards: Standards | undefined; onChange: (p: Partial<Finding>) => void }) {
  const machine = f.who === 'machine' || f.who === 'ai';
  const d = f.decision;
  return (
    <li className="cprep-box" data-finding={f.key} data-work={needsWork(f)}>
      <p>
        <small>{f.who === 'ai' ? t('rev.whoAi', { model: f.model ?? '' }) : t(`rev.who.${f.who}`)}</small> <strong>{standardLabel(f.std, t)}</strong> {standardWords(f.std, standards)}
        {f.effort && <span className="chip">{t(`rev.e.${f.effort}`)}</span>}
      </p>
      {f.says && <p>{f.says}</p>}
      {(f.evidence ?? []).map((e, i) => (
        <p key={i}>
          {e.url ? (
            <button type="button" className="page-link" onClick={() => (/\/(lesson|course)\//.test(e.url!) ? openLessonsAt(e.url!) : openInApp(e.url))}>
              {e.text ?? e.url}
            </button>
          ) : (
            e.text
          )}
        </p>
      ))}
      {f.suggestion && <p className="tch-note">{f.suggestion}</p>}
      {(f.who === 'machine' || f.who === 'ai') && f.effort && <p className="tch-note">{t('rev.effortSays', { effort: t(`rev.e.${f.effort}`) })}</p>}
      <Why principle={standardPrinciple(f.std)} />
      {f.also && f.also.length > 0 && <p className="tch-note">{t('rev.also', { list: f.also.join(', ') })}</p>}
      {d ? (
        <p>
          {t(d.state === 'declined' ? 'rev.declinedBy' : d.state === 'changed' ? 'rev.changedTo' : 'rev.acceptedBy', { by: d.by ?? t('t3.you'), effort: d.effort ? t(`rev.e.${d.effort}`) : '' })} {d.note}
          {roundOpen && (
            <button type="button" className="chip" onClick={() => onChange({ decision: null })}>
              {t('rev.undo')}
            </button>
          )}
        </p>
      ) : (
        roundOpen &&
        (needsWork(f) || f.who === 'you') && (
          <div className="v3-btns">
            <select aria-label={t('rev.changeEffort')} value="" onChange={(e) => e.target.value && onChange({ decision: { state: 'changed', effort: e.target.value as Effort, note } })}>
              <option value="">{t(machine ? 'rev.changeEffort' : 'rev.whatYouFind')}</option>
              {EFFORTS.filter((x) => !machine || x !== f.effort).map((x) => (
                <option key={x} value={x}>
                  {t(`rev.e.${x}`)}
                </option>
              ))}
            </select>
            <span className="cprep-note" data-note-box>
              {note ? <q data-note>{note}</q> : <small>{t('rev.noNote')}</small>}{' '}
              <button type="button" className="pane-btn" data-write-note onClick={() => studioBar.ops.write({ to: NOTE_TO.id, about: aboutFinding(f), text: note })}>
                {t(note ? 'rev.changeNote' : 'rev.writeNote')}
              </button>
            </span>
            {machine && (
              <>
                <button type="button" className="pane-btn" onClick={() => onChange({ decision: { state: 'accepted', effort: f.effort, note } })}>
                  {t('rev.accept')}
                </button>
                <button type="button" className="pane-btn" disabled={!note.trim()} onClick={() => onChange({ decision: { state: 'declined', note } })}>
                  {t('rev.decline')}
                </button>
              </>
            )}
          </div>
        )
      )}
    </li>
  );
}

function AiBox(p: { server: Server; review: Review; run: Run | null; plan: Record<string, unknown> | null; onLook: () => void; onStart: () => void; onCancel: () => void; onStop: () => void; onAdd: (ai: Finding[]) => void }) {
  const { server, review, run, plan } = p;
  const ai = server.ai;
  const fresh = ai?.findings?.length && !review.findings.some((f) => f.key.includes(`:ai-${String(ai.run)}-`)) ? ai.findings : null;
  if (!run && !plan && !fresh && !(server.aiOn && !review.signedOff)) return null;
  return (
    <section className="cprep-box" data-ai-box>
      {isRunning(run) ? (
        <>
          <p>{t('rev.aiRunning')}</p>
          <button type="button" className="pane-btn" onClick={p.onStop}>
            {t('prep.stop')}
          </button>
        </>
      ) : plan ? (
        <>
          <p>{t('rev.aiPlan', { standards: Number(plan.standards ?? 0), tokens: Number(plan.tokens ?? 0), cap: Number(plan.cap ?? 0), model: String(plan.model ?? '') })}</p>
          <button type="button" className="pane-btn primary" onClick={p.onStart}>
            {t('rev.aiStart', { cap: Number(plan.cap ?? 0) })}
          </button>
          <button type="button" className="pane-btn" onClick={p.onCancel}>
            {t('prep.cancel')}
          </button>
        </>
      ) : (
        server.aiOn &&
        !review.signedOff && (
          <>
            <p>{t('rev.aiIntro')}</p>
            <button type="button" className="pane-btn" onClick={p.onLook}>
              {t('prep.look')}
            </button>
          </>
        )
      )}
      {run && run.state !== 'running' && run.state !== 'done' && (
        <p className="cprep-warn">
          {t(`prep.end.${run.state}`)} {failedWhy(run)}
        </p>
      )}
      {fresh && (
        <>
          <p>{t('rev.aiGot', { model: ai?.model ?? '' })}</p>
          {!!ai?.unquoted && <p className="tch-note">{t('rev.aiUnquoted', { n: ai.unquoted })}</p>}
          <button type="button" className="pane-btn primary" onClick={() => p.onAdd(fresh)}>
            {t('rev.aiAdd', { n: fresh.length })}
          </button>
        </>
      )}
      {run?.record && (
        <button type="button" className="pane-btn" onClick={() => openInApp(run.record)}>
          {t('prep.runRecord')}
        </button>
      )}
    </section>
  );
}
