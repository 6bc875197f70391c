// Weekly audio overviews: scripts the server's AI writes per week, checked and merged by the teacher, then spoken by
// the server's voice and published to the week's lesson pages.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { translate } from '../../i18n/lang';
import { isWebAddress } from '../../platform';
import { openUrl } from '../../frame/core/window';
import { api, errorText } from '../../frame/apiCore';
import { useDirty } from '../../frame/dirty';
import { Page } from '../../frame/Page';
import { studioBar, useBarContext, type BarDestination, type ScreenContext } from '../../frame/bar';
import { coursePath } from './changes';
import {
  audioRun,
  canMerge,
  createNoteHolder,
  failuresText,
  isApiPath,
  isRunning,
  leftFlags,
  mergeBody,
  minutesSeconds,
  refLesson,
  runCounts,
  runningLine,
  weekState,
  type NoteHolder,
  type Run,
  type ScriptLine,
  type Week,
} from './audio';
import { heldNotesContext } from '../../frame/noteHolder';
import { ErrorLine } from '../../frame/kit3';

interface Proposal {
  number: number;
  section: string;
  lang: string;
  data: {
    week: string;
    title: string;
    model: string;
    critic: string;
    lessons: { k: number; title: string }[];
    passages: Record<string, string>;
    lines: { text: string; refs: string[]; flag: boolean; check?: { ok: boolean; why: string }; critic?: { supported: string; note: string } }[];
  };
}

interface Episode {
  section: string;
  lang: string;
  url: string;
  made: number;
  seconds: number;
  label: string;
  published: boolean;
}

interface AudioRecord {
  project: unknown;
  ai: boolean;
  voice: { ready: boolean; model: string };
  run: Run | null;
  jobs: { section: string; lang: string; state: string; minutes: number; startedAt: number; error?: string }[];
  weeks: Week[];
  open: Proposal[];
  merged: { section: string; lang: string; week: string; title: string; lines: unknown[]; approvedBy: string; approvedOn: number }[];
  episodes: Episode[];
}

const STATE_KEY = { episode: 'aud.s.episode', approved: 'aud.s.approved', proposed: 'aud.s.proposed', none: 'aud.s.none', noText: 'aud.s.noText' } as const;

/** The studio bar's destination for a script's note: kept on this screen until Approve or Leave it out sends it. */
const NOTE_TO: BarDestination = { id: 'aud-note', audience: 'self', label: 'aud.noteTo', sub: 'aud.noteToSub', placeholder: 'aud.notePh', private: true, needs: [] };

interface Plan {
  weeks: number;
  cap: number;
  tokens: number;
  critic?: string;
  lang?: string;
  limit: number;
}

export function AudioScreen({ slug }: { slug: string }) {
  const [record, setRecord] = useState<AudioRecord | null>(null);
  const [failure, setFailure] = useState('');
  const [message, setMessage] = useState('');
  const [lang, setLang] = useState<'en' | 'hi'>('en');
  const [plan, setPlan] = useState<Plan | null>(null);
  const [run, setRun] = useState<Run | null>(null);
  const load = useCallback(() => {
    api<AudioRecord>(coursePath(slug, 'audio')).then(
      (r) => {
        setRecord(r);
        setRun(audioRun(r?.run));
      },
      (e) => setFailure(errorText(e)),
    );
  }, [slug]);
  useEffect(load, [load]);
  const running = isRunning(run);
  const making = record?.jobs?.some((j) => j.state === 'making') ?? false;
  useEffect(() => {
    if (!running) return;
    const t = setInterval(() => {
      api(coursePath(slug, 'runs')).then((answer) => {
        const now = audioRun(answer);
        if (now) setRun(now);
        if (!isRunning(now)) load();
      }, () => { /* the next tick of the poll reads the run again */ });
    }, 3000);
    return () => clearInterval(t);
  }, [running, slug, load]);
  useEffect(() => {
    if (!making) return;
    const t = setInterval(load, 15_000);
    return () => clearInterval(t);
  }, [making, load]);

  // The notes for the scripts come from the studio bar, addressed to this screen, and wait here with an undo.
  const holder = useRef<NoteHolder | null>(null);
  holder.current ??= createNoteHolder();
  const notes = holder.current;
  const openNumbers = (record?.open ?? []).map((p) => p.number).join(',');
  const bar = useMemo<ScreenContext>(
    () =>
      heldNotesContext(slug, NOTE_TO, notes, openNumbers ? openNumbers.split(',').map(Number) : [], (about) => (about?.kind === 'audio' ? Number(about.ref) : undefined), () => ({
        kept: translate('aud.noteKept'),
        undone: translate('aud.noteUndone'),
        newer: translate('aud.noteNewer'),
        gone: translate('sbar.r.tooLate'),
      })),
    [slug, openNumbers, notes],
  );
  useBarContext(bar);

  if (failure) return <Page title={translate('aud.title')}><ErrorLine>{failure}</ErrorLine></Page>;
  if (!record) return <Page title={translate('aud.title')}><p className="v3-sub">{translate('csx.loading')}</p></Page>;
  const act = async (path: string, body: unknown, done?: string) => {
    setMessage('');
    try {
      const v = await api(coursePath(slug, ...path.split('/')), { method: 'POST', body });
      if (done) setMessage(translate(done));
      load();
      return v ?? null;
    } catch (e) {
      setMessage(errorText(e));
      return undefined;
    }
  };
  const askPlan = async (limit: number) => {
    const r = (await act('runs', { job: 'audio', lang, limit })) as { plan?: Omit<Plan, 'limit'> } | undefined;
    setPlan(r?.plan ? { ...r.plan, limit } : null);
  };
  const start = async (p: Plan) => {
    const r = await act('runs', { job: 'audio', lang: p.lang ?? lang, limit: p.limit, start: true, cap: p.cap });
    setPlan(null);
    const began = audioRun(r);
    if (began) setRun(began);
  };
  const stop = () =>
    api(coursePath(slug, 'runs', 'stop'), { method: 'POST', body: {} }).then(
      (r) => {
        const now = audioRun(r);
        if (now) setRun(now);
        if (!isRunning(now)) load();
      },
      () => { /* the poll reads the run every few seconds, so a stop that did not reach the server shows as the run still going */ },
    );
  const r = record;
  return (
    <Page title={translate('aud.title')} sub={slug} teaching>
      <div data-screen="course-audio">
        {!r.project && <p className="v3-sub">{translate('aud.needProject')}</p>}
        <p className="v3-sub">{r.voice?.ready ? translate('aud.voiceOn', { model: r.voice.model }) : translate('aud.voiceOff')}</p>
        {message && <p role="status">{message}</p>}
        <section>
          <h2 className="set-label">{translate('aud.write')}</h2>
          <label className="cp-choice">
            <input type="radio" checked={lang === 'en'} onChange={() => setLang('en')} /> English <span className="v3-sub">{translate('aud.enNote')}</span>
          </label>
          <label className="cp-choice">
            <input type="radio" checked={lang === 'hi'} onChange={() => setLang('hi')} /> हिन्दी <span className="v3-sub">{translate('aud.hiNote')}</span>
          </label>
          <button type="button" className="pane-btn" disabled={running} onClick={() => void askPlan(1)}>
            {translate('aud.tryOne')}
          </button>
          <button type="button" className="pane-btn" disabled={running} onClick={() => void askPlan(20)}>
            {translate('aud.planAll')}
          </button>
          {plan && (
            <div data-plan>
              <p>{plan.weeks > 0 ? translate('aud.plan', { n: plan.weeks, cap: plan.cap }) : translate('aud.nothing')}</p>
              {plan.weeks > 0 && <p className="v3-sub">{(plan.lang ?? lang) === 'hi' ? translate('aud.planHi') : translate('aud.planCritic', { model: plan.critic ?? '' })}</p>}
              {plan.weeks > 0 && (
                <button type="button" className="v3-btn" onClick={() => void start(plan)}>
                  {translate('aud.start')}
                </button>
              )}
              <button type="button" className="pane-btn" onClick={() => setPlan(null)}>
                {translate('csx.cancel')}
              </button>
            </div>
          )}
          {run && <RunLine run={run} stop={() => void stop()} />}
        </section>
        <table className="cp-weeks">
          <thead>
            <tr>
              <th>{translate('aud.week')}</th>
              <th>{translate('aud.textOf')}</th>
              <th>English</th>
              <th>हिन्दी</th>
            </tr>
          </thead>
          <tbody>
            {(r.weeks ?? []).map((w) => (
              <tr key={w.id}>
                <td>{w.title}</td>
                <td>
                  {w.en}/{w.lessons} · {w.hi}/{w.lessons}
                </td>
                <td>{translate(STATE_KEY[weekState(w, 'en', r)])}</td>
                <td>{translate(STATE_KEY[weekState(w, 'hi', r)])}</td>
              </tr>
            ))}
          </tbody>
        </table>
        {(r.open ?? []).map((p) => (
          <ProposalCard key={p.number} p={p} act={act} notes={notes} />
        ))}
        <section data-approved>
          <h2 className="set-label">{translate('aud.approved')}</h2>
          {(r.merged ?? []).map((m) => {
            const job = r.jobs?.find((j) => String(j.section) === String(m.section) && j.lang === m.lang);
            const ep = r.episodes?.find((e) => String(e.section) === String(m.section) && e.lang === m.lang);
            return (
              <article key={`${m.section}-${m.lang}`} className="cp-episode" data-episode={ep ? `${m.section}-${m.lang}` : undefined}>
                <h3>
                  {m.week} · {m.title} · {m.lang}
                </h3>
                <p className="v3-sub">
                  {translate('aud.approvedBy', { who: m.approvedBy })} · {translate('aud.lines', { n: m.lines?.length ?? 0 })}
                </p>
                {job?.state === 'making' && <p>{translate('aud.making', { n: job.minutes, at: new Date(job.startedAt).toLocaleTimeString([], { hour: 'numeric', minute: '2-digit' }) })}</p>}
                {job?.state === 'failed' && <ErrorLine>{translate('aud.makeFailed')}</ErrorLine>}
                {ep ? (
                  <>
                    <EpisodePlayer url={ep.url} name={`${m.section}-${m.lang}`} />
                    <p className="v3-sub">
                      {translate('aud.madeOn', { length: minutesSeconds(ep.seconds) })} · {ep.label}
                    </p>
                    <button type="button" className="pane-btn" onClick={() => void act('audio/publish', { section: m.section, lang: m.lang, published: !ep.published })}>
                      {translate(ep.published ? 'aud.takeBack' : 'aud.publish')}
                    </button>
                    <button type="button" className="pane-btn" disabled={!r.voice?.ready} onClick={() => void act('audio/make', { section: m.section, lang: m.lang })}>
                      {translate('aud.makeAgain')}
                    </button>
                  </>
                ) : r.voice?.ready ? (
                  <button type="button" className="pane-btn" onClick={() => void act('audio/make', { section: m.section, lang: m.lang })}>
                    {translate('aud.make')}
                  </button>
                ) : (
                  <p className="v3-sub">{translate('aud.makeLater')}</p>
                )}
              </article>
            );
          })}
        </section>
      </div>
    </Page>
  );
}

/**
 * An episode's player, loading nothing before the person asks. The app's pages take media only from themselves, so an
 * episode kept behind the server's API is fetched through the gateway (as {type, data} in base64) and played from
 * a blob; any other address is given to the player as it is.
 */
function EpisodePlayer({ url, name }: { url: string; name: string }) {
  const [src, setSrc] = useState<string | null>(isApiPath(url) ? null : url);
  const [error, setError] = useState('');
  useEffect(() => () => void (src?.startsWith('blob:') && URL.revokeObjectURL(src)), [src]);
  if (src) return <audio controls preload="none" autoPlay={isApiPath(url)} src={src} data-audio={name} />;
  const listen = async () => {
    try {
      const file = await api<{ type?: string; data: string }>(url);
      const bytes = Uint8Array.from(atob(file.data), (c) => c.charCodeAt(0));
      setSrc(URL.createObjectURL(new Blob([bytes], { type: file.type ?? 'audio/ogg' })));
    } catch (e) {
      setError(errorText(e));
    }
  };
  return (
    <>
      <button type="button" className="pane-btn" data-listen={name} onClick={() => void listen()}>
        {translate('aud.listen')}
      </button>
      {error && <ErrorLine>{error}</ErrorLine>}
    </>
  );
}

/** The audio run: while it runs, which week of how many and what it is doing, with Stop; when it has ended, how. */
function RunLine({ run, stop }: { run: Run; stop: () => void }) {
  if (isRunning(run)) {
    const at = runningLine(run);
    return (
      <div data-run="running">
        <p>{translate('aud.running', at)}</p>
        {run.now && <p className="v3-sub">{run.now}</p>}
        <progress max={Math.max(at.total, 1)} value={at.done + at.skipped + at.failed} />
        <button type="button" className="pane-btn" onClick={stop}>
          {translate('aud.stop')}
        </button>
      </div>
    );
  }
  const failures = failuresText(run);
  const record = run.record ?? '';
  return (
    <div data-run={run.state ?? ''}>
      <p className={run.state === 'failed' ? 'cp-error' : undefined}>{translate(`aud.end.${['done', 'stopped', 'capped', 'failed'].includes(run.state ?? '') ? run.state : 'done'}`)}</p>
      <p>{translate('aud.result', runCounts(run))}</p>
      {failures && <p className="v3-sub">{translate('aud.failedWhy', { list: failures })}</p>}
      {record ? (
        isWebAddress(record) ? (
          <button type="button" className="link" onClick={() => void openUrl(record).catch(() => { /* the core refuses only addresses the opener may not open, and only web addresses reach here */ })}>
            {translate('aud.record')}
          </button>
        ) : (
          <p className="v3-sub">
            {translate('aud.record')}: {record}
          </p>
        )
      ) : (
        run.recordError && <p className="v3-sub">{run.recordError}</p>
      )}
    </div>
  );
}

function ProposalCard({ p, act, notes }: { p: Proposal; act: (path: string, body: unknown, done?: string) => Promise<unknown>; notes: NoteHolder }) {
  const [lines, setLines] = useState<ScriptLine[]>(() => p.data.lines.map((l, i) => ({ text: l.text, refs: l.refs ?? [], flag: l.flag, checked: false, edited: false, from: i })));
  useSyncExternalStore(notes.subscribe, notes.version);
  const note = notes.get(p.number);
  const [passage, setPassage] = useState<string | null>(null);
  const edited = lines.some((l) => l.edited) || lines.length !== p.data.lines.length;
  useDirty(edited || note !== '');
  const about = { label: translate('aud.proposal', { week: p.data.week, title: p.data.title }), kind: 'audio', ref: String(p.number) };
  const writeNote = () => studioBar.ops.write({ to: NOTE_TO.id, about, text: note });
  const send = async (path: string, body: unknown, done: string) => {
    // The note went with the script: once the server has it, it is no longer waiting here, nor is the script the bar's
    // subject.
    if ((await act(path, body, done)) === undefined) return;
    notes.drop(p.number);
    const sel = studioBar.get().sel;
    if (sel?.kind === about.kind && sel.ref === about.ref) studioBar.ops.unselect();
  };
  const set = (i: number, change: Partial<ScriptLine>) => setLines(lines.map((l, k) => (k === i ? { ...l, ...change } : l)));
  const lessonTitle = (ref: string) => p.data.lessons.find((l) => l.k === refLesson(ref))?.title ?? '';
  return (
    <article className="cp-proposal" data-proposal={p.number}>
      <h3>{translate('aud.proposal', { week: p.data.week, title: p.data.title })}</h3>
      <p className="v3-sub">
        {translate('aud.drafted', { model: p.data.model })} {p.lang === 'hi' ? translate('aud.planHi') : translate('aud.criticBy', { model: p.data.critic })}
      </p>
      <p className="cp-disclosure">{translate('aud.disclosure')}</p>
      <ol>
        {lines.map((l, i) => {
          const orig = p.data.lines[l.from];
          return (
            <li key={l.from}>
              {l.refs.map((ref) => (
                <button key={ref} type="button" className="pane-btn" onClick={() => setPassage(passage === ref ? null : ref)}>
                  {ref}
                </button>
              ))}
              {l.flag && <span className="cp-flag">{translate('aud.flag')}</span>}
              {l.edited && <span className="v3-sub">{translate('aud.edited')}</span>}
              <textarea value={l.text} onChange={(e) => set(i, { text: e.target.value, edited: true })} />
              {l.flag && orig?.check?.why && <p className="v3-sub">{orig.check.why}</p>}
              {l.flag && orig?.critic?.supported === 'no' && <p className="v3-sub">{orig.critic.note}</p>}
              {!l.flag && orig?.critic?.supported === 'partly' && <p className="v3-sub">{orig.critic.note}</p>}
              {l.flag && (
                <label className="cp-choice">
                  <input type="checkbox" checked={l.checked} onChange={(e) => set(i, { checked: e.target.checked })} />
                  {translate('aud.checked')}
                </label>
              )}
              <button type="button" className="pane-btn" onClick={() => setLines(lines.filter((_, k) => k !== i))}>
                {translate('aud.remove')}
              </button>
              {passage && l.refs.includes(passage) && (
                <blockquote>
                  {p.data.passages[passage] ? `${lessonTitle(passage)}: ${p.data.passages[passage]}` : translate('aud.noPassage')}
                </blockquote>
              )}
            </li>
          );
        })}
      </ol>
      <div className="cp-field" data-note-box>
        <span>{translate('aud.note')}</span>
        {note ? <blockquote data-note>{note}</blockquote> : <p className="v3-sub">{translate('aud.noNote')}</p>}
        <span>
          <button type="button" className="pane-btn" data-write-note onClick={writeNote}>
            {translate(note ? 'aud.changeNote' : 'aud.writeNote')}
          </button>
        </span>
      </div>
      {leftFlags(lines) > 0 && <p className="cp-error">{translate('aud.leftFlags', { n: leftFlags(lines) })}</p>}
      <button type="button" className="v3-btn" data-merge disabled={!canMerge(lines, note)} onClick={() => void send(`audio/${p.number}/merge`, mergeBody(lines, note), 'aud.mergedNow')}>
        {translate('aud.merge')}
      </button>
      <button type="button" className="pane-btn" data-leave-out onClick={() => void send(`audio/${p.number}/leave-out`, { note: note.trim() }, 'aud.leftOut')}>
        {translate('aud.leaveOut')}
      </button>
      <p className="v3-sub">{translate('aud.whyOut')}</p>
    </article>
  );
}
