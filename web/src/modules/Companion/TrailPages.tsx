// The decision trail of one brief: the tab (a student's trail, or the teachers' view of shared trails), and the pages
// it opens: adding a decision, comparing options, saying what happened with the term picture, and lifting decisions
// into the evidence pack.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { api } from '../../frame/apiCore';
import { confirmDialog, Loading, OnlyYou, ErrorLine } from '../../frame/kit3';
import { record_help_fact } from '../../frame/aihelp';
import { currentLanguage, translate, translateCount } from '../../i18n/lang';
import './trail.css';
import {
  addOption,
  appendDecision,
  choiceAfterRemoving,
  classPatterns,
  companionAsks,
  formNeed,
  GROUP_MIN,
  isWaiting,
  liftedDecision,
  liftInto,
  LINKS_MAX,
  newDecisionId,
  OUTCOMES,
  sliderPct,
  termBands,
  TOPICS,
  type FormNeed,
  type Outcome,
  type Sure,
  type TermBand,
  type Topic,
  type TrailDecision,
  type TrailLink,
  type TrailOption,
  type TrailPage,
} from './trail';
import { askProposal, optionPrompt, realAsk, type AskDeps, type Proposal } from './trailAsk';
import { createTrailSession, type Api, type TrailSession } from './trailData';
import { packDecisions, writePackDecisions } from './trailPack';
import { TrailCompare, TrailDecisions, trailDate, TrailOptions } from './TrailView';
import { companionClient, type QoviStore } from './companion';

export interface LinkCandidate {
  kind: TrailLink['kind'];
  key: string;
  label: string;
}

export interface TrailHost {
  course: string;
  courseTitle?: string;
  brief: number;
  title: string;
  teacher: boolean;
  user: string;
  usesPack: boolean;
  companionOn: boolean;
  links?: { takes: LinkCandidate[]; notes: LinkCandidate[]; readings: LinkCandidate[] };
  openPack?: () => void;
  showLink?: (l: TrailLink) => void;
  /** A page to open first, as the command menu or a note on the work asks. */
  start?: { page: 'add'; q?: string; prompt?: { key: string; label: string } } | { page: 'happened' };
  /** Test seams. */
  deps?: { store?: QoviStore; api?: Api; ask?: AskDeps; storage?: Storage };
}

type View = { page: 'tab' } | { page: 'add'; q?: string; prompt?: { key: string; label: string } } | { page: 'compare'; id: string } | { page: 'happened' } | { page: 'lift' };

const teachersWords = (names: readonly string[]) => (names.length ? names.join(', ') : translate('dt13.teachersWord'));
const OC_ICON: Record<Outcome | 'none', string> = { as: '●', partly: '◐', other: '⊘', open: '◌', none: '◌' };

function useSession(session: TrailSession) {
  return useSyncExternalStore(session.subscribe, session.get);
}

/** The decision trail tab of a brief page, with its pages. */
export function TrailScreen(props: TrailHost) {
  const session = useMemo(
    () =>
      createTrailSession({
        store: props.deps?.store ?? companionClient,
        api: props.deps?.api ?? ((path, options) => api(path, options)),
        course: props.course,
        brief: props.brief,
        title: props.title,
        teacher: props.teacher,
      }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [props.course, props.brief, props.teacher],
  );
  const s = useSession(session);
  const [view, setView] = useState<View>(props.start ?? { page: 'tab' });
  useEffect(() => {
    void session.load();
  }, [session]);
  if (!s.loaded) return <Loading />;
  if (props.teacher || s.view?.role === 'teacher') return <TrailTeachers session={session} />;
  if (s.readErr !== null)
    return (
      <ErrorLine className="qovi-error">
        {translate('qovi.loadFail', { e: s.readErr })}{' '}
        <button type="button" className="link-btn" onClick={() => void session.load()}>
          {translate('fx.tryAgain')}
        </button>
      </ErrorLine>
    );
  const back = (
    <button type="button" className="link-btn trail-back" onClick={() => setView({ page: 'tab' })}>
      ‹ {translate('dt13.title')}
    </button>
  );
  const save = (page: TrailPage) => session.savePage(page);
  switch (view.page) {
    case 'add':
      return (
        <div className="trail-page">
          {back}
          <TrailAdd host={props} q={view.q} prompt={view.prompt} page={s.page} save={save} done={() => setView({ page: 'tab' })} />
        </div>
      );
    case 'compare': {
      const d = s.page.decisions.find((x) => x.id === view.id) ?? null;
      return (
        <div className="trail-page">
          {back}
          <TrailCompare decision={d} ask={{ course: props.course, deps: props.deps?.ask ?? realAsk }} onKeep={(next) => void save({ ...s.page, decisions: s.page.decisions.map((x) => (x.id === next.id ? next : x)) })} />
        </div>
      );
    }
    case 'happened':
      return (
        <div className="trail-page">
          {back}
          <TrailHappened host={props} session={session} />
        </div>
      );
    case 'lift':
      return (
        <div className="trail-page">
          {back}
          <TrailLift host={props} page={s.page} />
        </div>
      );
    default:
      return <TrailTab host={props} session={session} go={setView} />;
  }
}

function TrailTab({ host, session, go }: { host: TrailHost; session: TrailSession; go: (v: View) => void }) {
  const s = useSession(session);
  const [open, setOpen] = useState<string | null>(null);
  const [said, setSaid] = useState<string | null>(null);
  const names = teachersWords(s.view?.teachers ?? []);
  const page = s.page;
  const n = page.decisions.length;
  const opened = page.decisions.find((d) => d.id === open) ?? null;
  const share = async (trail: boolean, sure: boolean) => {
    const err = await session.savePage({ ...page, share: { trail, sure: trail && sure } });
    setSaid(err ?? (trail === page.share.trail ? null : translate(trail ? 'dt13.shared' : 'dt13.stopped', { names })));
  };
  const takeOut = async (d: TrailDecision) => {
    if (!(await confirmDialog(translate('dt13.in.takeAsk'), translate('dt13.in.takeYes')))) return;
    const err = await session.savePage({ ...page, decisions: page.decisions.filter((x) => x.id !== d.id) });
    setOpen(null);
    setSaid(err ?? translate('dt13.removed'));
  };
  return (
    <div className="trail-tab">
      <div className="trail-head">
        <OnlyYou sharedWith={page.share.trail ? names : null} />
        <div className="qovi-actions">
          <button type="button" className="primary" data-trail="add" onClick={() => go({ page: 'add' })}>
            {translate('dt13.add')}
          </button>
          {n > 0 && (
            <button type="button" className="pane-btn" onClick={() => go({ page: 'happened' })}>
              {translate('dt13.happened')}
            </button>
          )}
          {n > 0 && host.usesPack && (
            <button type="button" className="pane-btn" onClick={() => go({ page: 'lift' })}>
              {translate('dt13.lift')}
            </button>
          )}
        </div>
      </div>
      {s.view?.shared && (
        <p className="qovi-box">
          {translate('dt13.shareElsewhere', { n: s.view.shared.n })}{' '}
          <button type="button" className="link-btn" onClick={() => void session.stopElsewhere()}>
            {translate('dt13.stopElsewhere')}
          </button>
        </p>
      )}
      <p role="status" className="qovi-status">
        {said}
      </p>
      <div className="trail-columns">
        <TrailDecisions decisions={page.decisions} onOpen={(id) => setOpen(open === id ? null : id)} />
        {opened && <DecisionPanel host={host} d={opened} go={go} takeOut={() => void takeOut(opened)} />}
      </div>
      <section className="qovi-box trail-who" aria-label={translate('dt13.who')}>
        <h2>{translate('dt13.who')}</h2>
        <Toggle label={translate('dt13.shareTrail', { names })} on={page.share.trail} onText={translate('dt13.shareOn')} offText={translate('dt13.shareOff')} set={(v) => void share(v, page.share.sure)} />
        {page.share.trail && (
          <Toggle label={translate('dt13.shareSure')} on={page.share.sure} onText={translate('dt13.shareSureOn', { names })} offText={translate('dt13.shareSureOff')} set={(v) => void share(true, v)} />
        )}
        <Toggle
          label={translate('dt13.pool')}
          on={s.prefs.pool}
          onText={translate('dt13.poolOn', { min: GROUP_MIN })}
          offText={translate('dt13.poolOff')}
          set={(v) => void session.savePrefs({ ...s.prefs, pool: v }).then((err) => setSaid(err))}
        />
        {s.syncErr && <ErrorLine>{translate('dt13.shareFail', { e: s.syncErr })}</ErrorLine>}
        <p className="set-note">{translate('dt13.shareNote')}</p>
        <p className="set-note">{translate('dt13.keptHere')}</p>
      </section>
    </div>
  );
}

function Toggle({ label, on, onText, offText, set }: { label: string; on: boolean; onText: string; offText: string; set: (v: boolean) => void }) {
  return (
    <label className="trail-toggle">
      <input type="checkbox" role="switch" checked={on} onChange={(e) => set(e.target.checked)} /> <strong>{label}</strong>
      <span className="set-note"> {on ? onText : offText}</span>
    </label>
  );
}

function DecisionPanel({ host, d, go, takeOut }: { host: TrailHost; d: TrailDecision; go: (v: View) => void; takeOut: () => void }) {
  const linkWord = (k: TrailLink['kind']) => translate(`dt13.lk.${k}`);
  return (
    <aside className="qovi-box trail-inspect" aria-label={translate('dt13.in.title')}>
      <h2>{translate('dt13.in.title')}</h2>
      <p className="set-note">
        {host.title} · {translate('dt13.in.onlyYou')}
      </p>
      <h3>{translate('dt13.in.q')}</h3>
      <p>{d.q}</p>
      <h3>{translate('dt13.in.opts')}</h3>
      <ul>
        {d.opts.map((o, i) => (
          <li key={i}>
            {o.t}
            {o.ai ? <span className="chip"> {translate('dt13.ai')}</span> : null}
          </li>
        ))}
      </ul>
      {d.opts.some((o) => o.ai) && <p className="set-note">{translate('dt13.in.aiChoice')}</p>}
      {d.crit.length > 0 && (
        <>
          <h3>{translate('dt13.in.crit')}</h3>
          <p>{d.crit.join(' · ')}</p>
          {d.mx && <p className="set-note">{translate('dt13.in.mx')}</p>}
          {d.aiq && <p className="set-note">{`${translate('dt13.in.aiq')}: ${d.aiq}`}</p>}
        </>
      )}
      <h3>{translate('dt13.in.chosen')}</h3>
      <p>{translate('dt13.chosen', { opt: d.opts[d.choice]?.t ?? '' })}</p>
      {d.why && <p>{d.why}</p>}
      <h3>{translate('dt13.in.happened')}</h3>
      <p>{d.out ? `${translate(`dt13.oc.${d.out.o}`)}${d.out.line ? ` · ${d.out.line}` : ''}` : translate('dt13.oc.none')}</p>
      {d.links.length > 0 && (
        <>
          <h3>{translate('dt13.in.linked')}</h3>
          <ul>
            {d.links.map((l) => (
              <li key={`${l.kind}:${l.key}`}>
                {(l.kind === 'take' || l.kind === 'moment') && host.showLink ? (
                  <button type="button" className="link-btn" onClick={() => host.showLink?.(l)}>
                    {l.label}
                  </button>
                ) : (
                  l.label
                )}{' '}
                <span className="set-note">({linkWord(l.kind)})</span>
              </li>
            ))}
          </ul>
        </>
      )}
      <div className="qovi-actions">
        <button type="button" className="pane-btn" onClick={() => go({ page: 'compare', id: d.id })}>
          {translate('dt13.in.compare')}
        </button>
        <button type="button" className="pane-btn" onClick={() => go({ page: 'happened' })}>
          {translate(d.out ? 'dt13.hp.change' : 'dt13.in.say')}
        </button>
        <button type="button" className="link-btn" onClick={takeOut}>
          {translate('dt13.in.take')}
        </button>
      </div>
    </aside>
  );
}

const NEED_KEY: Record<FormNeed, string> = { q: 'dt13.need.q', opts: 'dt13.need.opts', choice: 'dt13.need.choice', sure: 'dt13.need.sure' };

function TrailAdd(props: { host: TrailHost; q?: string; prompt?: { key: string; label: string }; page: TrailPage; save: (p: TrailPage) => Promise<string | null>; done: () => void }) {
  const { host } = props;
  const [q, setQ] = useState((props.q ?? '').slice(0, 300));
  const [opts, setOpts] = useState<TrailOption[]>([]);
  const [typed, setTyped] = useState('');
  const [choice, setChoice] = useState<number | null>(null);
  const [why, setWhy] = useState('');
  const [sure, setSure] = useState<Sure | null>(null);
  const [pctOn, setPctOn] = useState(false);
  const [pct, setPct] = useState(75);
  const [topic, setTopic] = useState<Topic>('other');
  const [crit, setCrit] = useState('');
  const [links, setLinks] = useState<LinkCandidate[]>([]);
  const [need, setNeed] = useState<FormNeed | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [ai, setAi] = useState<{ state: 'idle' | 'asking' | 'answered' } & { proposal?: Proposal; said?: string }>({ state: 'idle' });
  const qRef = useRef<HTMLTextAreaElement>(null);
  const optRef = useRef<HTMLInputElement>(null);
  const chooseRef = useRef<HTMLDivElement>(null);
  const sureRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    (props.q ? optRef : qRef).current?.focus();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const add = () => {
    const next = addOption(opts, typed);
    if (next) {
      setOpts(next);
      setTyped('');
    }
  };
  const clear = () => {
    setQ('');
    setOpts([]);
    setTyped('');
    setChoice(null);
    setWhy('');
    setSure(null);
    setPctOn(false);
    setPct(75);
    setTopic('other');
    setCrit('');
    setLinks([]);
    setNeed(null);
    setError(null);
    setAi({ state: 'idle' });
  };
  const keep = async () => {
    const missing = formNeed({ q, opts, choice, sure });
    setNeed(missing);
    if (missing) {
      const el = { q: qRef.current, opts: optRef.current, choice: chooseRef.current?.querySelector('button'), sure: sureRef.current?.querySelector('input') }[missing];
      el?.focus();
      return;
    }
    const d: TrailDecision = {
      id: newDecisionId(),
      at: Date.now(),
      topic,
      q: q.trim().slice(0, 300),
      opts,
      choice: choice!,
      why: why.trim().slice(0, 600),
      sure: sure!,
      pct: pctOn ? sliderPct(pct) : null,
      crit: crit
        .split('\n')
        .map((c) => c.trim().slice(0, 120))
        .filter(Boolean)
        .slice(0, 10),
      mx: null,
      out: null,
      links: links.slice(0, LINKS_MAX).map((l) => ({ kind: l.kind, key: l.key.slice(0, 200), label: l.label.slice(0, 160) })),
      prompt: props.prompt ?? null,
      aiq: null,
      qovi: null,
    };
    setBusy(true);
    const err = await props.save(appendDecision(props.page, d));
    setBusy(false);
    if (err) setError(err);
    else props.done();
  };
  const askAi = async () => {
    setAi({ state: 'asking' });
    const p = await askProposal(host.deps?.ask ?? realAsk, host.course, q, optionPrompt(host.title, q, opts.map((o) => o.t), currentLanguage()));
    if (p.kind === 'refused' || p.kind === 'failed') setAi({ state: 'idle', proposal: p });
    else setAi({ state: 'answered', proposal: p });
  };
  const answerAi = (take: boolean) => {
    const p = ai.proposal;
    if (p?.kind !== 'got') return;
    if (take) {
      const next = addOption(opts, p.text, true);
      if (next) setOpts(next);
    }
    record_help_fact('C', 'suggest', host.course);
    setAi({ state: 'answered', said: take ? translate('dt13.aiAdded') : undefined });
  };
  const toggleLink = (c: LinkCandidate, on: boolean) => setLinks((ls) => (on ? [...ls, c].slice(0, LINKS_MAX) : ls.filter((l) => !(l.kind === c.kind && l.key === c.key))));
  const groups: [string, LinkCandidate[]][] = host.links
    ? [
        ['dt13.f.takes', host.links.takes],
        ['dt13.f.notes', host.links.notes],
        ['dt13.f.readings', host.links.readings],
      ]
    : [];
  const proposal = ai.proposal;
  return (
    <section className="trail-add" aria-label={translate('dt13.addTitle')}>
      <h2>{translate('dt13.addTitle')}</h2>
      <p className="set-note">{translate('dt13.addSub')}</p>
      {props.prompt && <p className="set-note">{translate('dt13.promptedBy', { note: props.prompt.label })}</p>}
      <label className="trail-field">
        <span>{translate('dt13.f.q')}</span>
        <textarea ref={qRef} data-trail="q" rows={2} maxLength={300} placeholder={translate('dt13.f.qPh')} value={q} onChange={(e) => setQ(e.target.value)} />
      </label>
      <fieldset className="trail-field">
        <legend>
          {translate('dt13.f.opts')} <span className="set-note">{translate('dt13.f.optsHint')}</span>
        </legend>
        <div ref={chooseRef} className="trail-optlist">
          {opts.length === 0 ? <p className="set-note">{translate('dt13.f.noOpts')}</p> : null}
          {opts.map((o, i) => (
            <span key={o.t} className="trail-optrow">
              <button type="button" className="pane-btn" aria-pressed={choice === i} onClick={() => setChoice(i)}>
                {o.t}
                {o.ai ? <span className="chip"> {translate('dt13.ai')}</span> : null}
              </button>
              <button
                type="button"
                className="link-btn"
                aria-label={translate('dt13.f.rmOpt', { opt: o.t })}
                onClick={() => {
                  setOpts(opts.filter((_, k) => k !== i));
                  setChoice(choiceAfterRemoving(choice, i));
                }}
              >
                ✕
              </button>
            </span>
          ))}
        </div>
        {opts.length > 0 && choice === null && <p className="set-note">{translate('dt13.f.notChosen')}</p>}
        <span className="trail-newopt">
          <input
            ref={optRef}
            data-trail="opt"
            aria-label={translate('dt13.f.newOpt')}
            placeholder={translate('dt13.f.newOpt')}
            maxLength={200}
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                add();
              }
            }}
          />
          <button type="button" className="pane-btn" onClick={add}>
            {translate('dt13.f.addOpt')}
          </button>
        </span>
        {ai.state !== 'answered' && q.trim() && opts.length > 0 && (
          <button type="button" className="link-btn" disabled={ai.state === 'asking'} onClick={() => void askAi()}>
            {translate(ai.state === 'asking' ? 'dt13.asking' : 'dt13.askOpt')}
          </button>
        )}
        {proposal?.kind === 'refused' && <ErrorLine>{translate(proposal.key)}</ErrorLine>}
        {proposal?.kind === 'failed' && <ErrorLine>{proposal.text}</ErrorLine>}
        {proposal?.kind === 'none' && <p role="status">{translate('dt13.ai.none')}</p>}
        {proposal?.kind === 'got' && ai.state === 'answered' && ai.said === undefined && (
          <div className="qovi-box trail-ai">
            <h3>{translate('dt13.aiOptHead')}</h3>
            <p>{proposal.text}</p>
            <button type="button" className="pane-btn" onClick={() => answerAi(true)}>
              {translate('dt13.aiAdd')}
            </button>
            <button type="button" className="link-btn" onClick={() => answerAi(false)}>
              {translate('dt13.aiNo')}
            </button>
            <p className="set-note">{translate('dt13.aiNever')}</p>
          </div>
        )}
        {ai.said && <p role="status">{ai.said}</p>}
      </fieldset>
      <label className="trail-field">
        <span>
          {translate('dt13.f.why')} <span className="set-note">{translate('dt13.f.whyHint')}</span>
        </span>
        <textarea rows={2} maxLength={600} value={why} onChange={(e) => setWhy(e.target.value)} />
      </label>
      <fieldset className="trail-field">
        <legend>{translate('dt13.f.sure')}</legend>
        <div ref={sureRef} role="radiogroup" aria-label={translate('dt13.f.sure')}>
          {([1, 2, 3] as Sure[]).map((v) => (
            <label key={v} className="trail-radio">
              <input type="radio" name="trail-sure" checked={sure === v} onChange={() => setSure(v)} /> {translate(`dt13.sure.${v}`)}
            </label>
          ))}
        </div>
        <label>
          <input type="checkbox" checked={pctOn} onChange={(e) => setPctOn(e.target.checked)} /> {translate('dt13.f.pct')}
        </label>
        {pctOn && (
          <label className="trail-field">
            <span>{translate('dt13.f.pctLabel')}</span>
            <input type="range" min={50} max={100} step={5} value={pct} onChange={(e) => setPct(Number(e.target.value))} /> {translate('dt13.pct', { n: sliderPct(pct) })}
          </label>
        )}
      </fieldset>
      <details className="trail-more">
        <summary>{translate('dt13.f.moreHead')}</summary>
        <label className="trail-field">
          <span>{translate('dt13.f.topic')}</span>
          <select value={topic} onChange={(e) => setTopic(e.target.value as Topic)}>
            {TOPICS.map((t) => (
              <option key={t} value={t}>
                {translate(`dt13.topic.${t}`)}
              </option>
            ))}
          </select>
        </label>
        <label className="trail-field">
          <span>
            {translate('dt13.f.crit')} <span className="set-note">{translate('dt13.f.critHint')}</span>
          </span>
          <textarea rows={3} maxLength={1200} value={crit} onChange={(e) => setCrit(e.target.value)} />
        </label>
        {groups.some(([, list]) => list.length > 0) && (
          <fieldset className="trail-field">
            <legend>
              {translate('dt13.f.links')} <span className="set-note">{translate('dt13.f.linksHint')}</span>
            </legend>
            {groups.map(([key, list]) =>
              list.length ? (
                <div key={key}>
                  <h4>{translate(key)}</h4>
                  {list.slice(0, 12).map((c) => (
                    <label key={`${c.kind}:${c.key}`} className="trail-check">
                      <input type="checkbox" checked={links.some((l) => l.kind === c.kind && l.key === c.key)} onChange={(e) => toggleLink(c, e.target.checked)} /> {c.label}
                    </label>
                  ))}
                </div>
              ) : null,
            )}
          </fieldset>
        )}
      </details>
      <div className="qovi-actions">
        <button type="button" className="primary" data-trail="keep" disabled={busy} onClick={() => void keep()}>
          {translate('dt13.keep')}
        </button>
        <button type="button" className="link-btn" onClick={clear}>
          {translate('dt13.clear')}
        </button>
      </div>
      {need && (
        <ErrorLine data-trail="need">
          {translate(NEED_KEY[need])}
        </ErrorLine>
      )}
      {error && <ErrorLine>{error}</ErrorLine>}
    </section>
  );
}

function TrailHappened({ host, session }: { host: TrailHost; session: TrailSession }) {
  const s = useSession(session);
  const page = s.page;
  const waiting = page.decisions.filter(isWaiting);
  const [picked, setPicked] = useState<Record<string, Outcome>>({});
  const [lines, setLines] = useState<Record<string, string>>({});
  const [said, setSaid] = useState<Record<string, string>>({});
  const [answer, setAnswer] = useState<string | null>(null);
  const [writing, setWriting] = useState(false);
  const [draft, setDraft] = useState('');
  const asked = host.companionOn ? companionAsks(page.decisions) : null;
  const keep = async (d: TrailDecision) => {
    const o = picked[d.id];
    if (!o) return setSaid({ ...said, [d.id]: translate('dt13.hp.pick') });
    const line = (lines[d.id] ?? '').trim().slice(0, 300);
    const err = await session.savePage({ ...page, decisions: page.decisions.map((x) => (x.id === d.id ? { ...x, out: { o, at: Date.now(), line } } : x)) });
    setSaid({ ...said, [d.id]: err ?? translate('dt13.hp.kept') });
  };
  const sendAnswer = async (d: TrailDecision) => {
    const text = draft.trim().slice(0, 2000);
    if (!text) return;
    const q = translate('dt13.qovi.q', { q: d.q });
    const err = await session.savePage({ ...page, decisions: page.decisions.map((x) => (x.id === d.id ? { ...x, qovi: { q, text, at: Date.now() } } : x)) });
    if (!err) {
      setAnswer(text);
      setWriting(false);
    }
  };
  const coursePages = [...s.pages.filter((p) => p.key !== page.key), page];
  const all = coursePages.flatMap((p) => p.decisions);
  return (
    <section className="trail-happened" aria-label={translate('dt13.hp.title')}>
      <h2>{translate('dt13.hp.title')}</h2>
      <p className="set-note">{translate('dt13.hp.sub', { course: host.courseTitle ?? host.course })}</p>
      <h3>{translate('dt13.hp.waiting')}</h3>
      <p className="set-note">{translate('dt13.hp.waitingSub')}</p>
      {waiting.length === 0 && <p>{translate('dt13.hp.none')}</p>}
      <ul className="trail-cards">
        {waiting.map((d) => (
          <li key={d.id} className="trail-card">
            <p>
              <strong>{d.q}</strong>
            </p>
            <p className="set-note">{translate('dt13.hp.youChose', { date: trailDate(d.at), opt: d.opts[d.choice]?.t ?? '', sure: translate(`dt13.sure.${d.sure}`) })}</p>
            <div role="radiogroup" aria-label={translate('dt13.hp.what', { q: d.q })}>
              {OUTCOMES.map((o) => (
                <label key={o} className="trail-radio">
                  <input type="radio" name={`oc-${d.id}`} checked={picked[d.id] === o} onChange={() => setPicked({ ...picked, [d.id]: o })} /> {OC_ICON[o]} {translate(`dt13.oc.${o}`)}
                </label>
              ))}
            </div>
            <label className="trail-field">
              <span>
                {translate('dt13.hp.line')} <span className="set-note">{translate('dt13.hp.lineHint')}</span>
              </span>
              <input maxLength={300} placeholder={translate('dt13.hp.linePh')} value={lines[d.id] ?? ''} onChange={(e) => setLines({ ...lines, [d.id]: e.target.value })} />
            </label>
            <button type="button" className="pane-btn" onClick={() => void keep(d)}>
              {translate('dt13.hp.keep')}
            </button>
            {said[d.id] && <p role="status">{said[d.id]}</p>}
          </li>
        ))}
      </ul>
      {asked && (
        <div className="qovi-box trail-qovi">
          <h3>{translate('dt13.qovi.who')}</h3>
          <p>{translate('dt13.qovi.q', { q: asked.q })}</p>
          <p className="set-note">{answer ?? translate('dt13.qovi.noMark')}</p>
          {writing ? (
            <>
              <label className="trail-field">
                <span>{translate('dt13.qovi.label')}</span>
                <textarea rows={3} maxLength={2000} placeholder={translate('dt13.qovi.ph')} value={draft} onChange={(e) => setDraft(e.target.value)} />
              </label>
              <p className="set-note">{translate('dt13.qovi.sub')}</p>
              <button type="button" className="pane-btn" onClick={() => void sendAnswer(asked)}>
                {translate('dt13.hp.keep')}
              </button>
            </>
          ) : (
            <button
              type="button"
              className="pane-btn"
              onClick={() => {
                setDraft(answer ?? '');
                setWriting(true);
              }}
            >
              {translate(answer ? 'dt13.qovi.change' : 'dt13.qovi.write')}
            </button>
          )}
        </div>
      )}
      {answer && !asked && <p role="status">{translate('dt13.qovi.kept')}</p>}
      <TermPicture decisions={all} />
      <Toggle
        label={translate('dt13.term.share', { names: teachersWords(s.view?.teachers ?? []) })}
        on={s.prefs.shareTerm}
        onText={translate('dt13.term.shareOn', { names: teachersWords(s.view?.teachers ?? []) })}
        offText={translate('dt13.shareOff')}
        set={(v) => void session.savePrefs({ ...s.prefs, shareTerm: v })}
      />
      {s.syncErr && <ErrorLine>{translate('dt13.shareFail', { e: s.syncErr })}</ErrorLine>}
    </section>
  );
}

const capital = (t: string) => t.charAt(0).toUpperCase() + t.slice(1);

/** The term picture: per level of sure, the decisions and how they went. */
export function TermPicture({ decisions, bands, they }: { decisions?: readonly TrailDecision[]; bands?: readonly TermBand[]; they?: boolean }) {
  const rows = bands ?? termBands(decisions ?? []);
  const total = rows.reduce((a, b) => a + b.n, 0);
  const most = Math.max(1, ...rows.map((b) => b.n));
  return (
    <section className="trail-term" aria-label={translate('dt13.term.title')}>
      <h3>{translate('dt13.term.title')}</h3>
      {total === 0 ? (
        <p>{translate('dt13.term.empty')}</p>
      ) : (
        <>
          {!they && <p className="set-note">{translateCount('dt13.term.sub', total, { n: total })}</p>}
          {rows.map((b) => {
            const when = translate(`dt13.term.${they ? 'they' : 'you'}.${b.sure}`);
            const rest = [b.partly ? translate('dt13.term.partly', { n: b.partly }) : '', b.other ? translate('dt13.term.other', { n: b.other }) : '', b.open ? translate('dt13.term.open', { n: b.open }) : '']
              .filter(Boolean)
              .join(' · ');
            return (
              <div key={b.sure} className="trail-band-row">
                <strong>{translate(`dt13.sure.${b.sure}`)}</strong>
                <span className="trail-bar" aria-hidden="true">
                  <span className="trail-fill" style={{ width: `${(b.n / most) * 100}%` }} />
                </span>
                <span>{b.n}</span>
                <span aria-hidden="true">{OC_ICON.as.repeat(b.as) + OC_ICON.partly.repeat(b.partly) + OC_ICON.other.repeat(b.other) + OC_ICON.open.repeat(b.open)}</span>
                <p>{b.done ? translate(they ? 'dt13.term.whenThey' : 'dt13.term.when', { when, as: b.as, done: b.done }) : translate('dt13.term.noneYet', { when })}</p>
                {rest && <p className="set-note">{capital(rest)}</p>}
              </div>
            );
          })}
          <p className="set-note">{translate('dt13.term.noteB')}</p>
          <p className="set-note">{translate('dt13.term.note')}</p>
        </>
      )}
    </section>
  );
}

function TrailLift({ host, page }: { host: TrailHost; page: TrailPage }) {
  const storage = host.deps?.storage ?? window.localStorage;
  const [chosen, setChosen] = useState<string[]>([]);
  const [withSure, setWithSure] = useState(true);
  const [said, setSaid] = useState<string | null>(null);
  const [, redraw] = useState(0);
  if (!host.usesPack) return <p>{translate('dt13.lf.off')}</p>;
  const inPack = packDecisions(storage, host.user, host.course);
  const ours = new Set(page.decisions.map((d) => d.id));
  const lifted = inPack.filter((c) => ours.has(c.id as string));
  const now = Date.now();
  const preview = page.decisions.filter((d) => chosen.includes(d.id)).map((d) => liftedDecision(d, withSure, now));
  const lift = async () => {
    const n = preview.length;
    if (!n) return;
    const text = [
      translateCount('dt13.lf.ask', n, { n }),
      translate('dt13.lf.askBody'),
      preview.map((c) => `“${c.q as string}”`).join(' · '),
      translate(withSure ? 'dt13.lf.askSure' : 'dt13.lf.askNoSure'),
      translate('dt13.lf.askBack'),
    ].join(' ');
    if (!(await confirmDialog(text, translate('dt13.lf.go')))) return;
    const copies = page.decisions.filter((d) => chosen.includes(d.id)).map((d) => liftedDecision(d, withSure, Date.now()));
    if (!writePackDecisions(storage, host.user, host.course, liftInto(packDecisions(storage, host.user, host.course), copies))) return setSaid(translate('pom.notKept'));
    setChosen([]);
    setSaid(translateCount('dt13.lf.done', n, { n }));
  };
  const takeBack = () => {
    if (writePackDecisions(storage, host.user, host.course, inPack.filter((c) => !ours.has(c.id as string)))) {
      setSaid(translate('dt13.lf.takenBack'));
      redraw((x) => x + 1);
    }
  };
  return (
    <section className="trail-lift" aria-label={translate('dt13.lf.title')}>
      <h2>{translate('dt13.lf.title')}</h2>
      <p className="set-note">{translate('dt13.lf.sub', { title: host.title })}</p>
      {lifted.length > 0 && (
        <div className="qovi-box">
          <p>{translateCount('dt13.lf.inPack', lifted.length, { n: lifted.length })}</p>
          <p className="set-note">{translate('dt13.lf.copy')}</p>
          <button type="button" className="pane-btn" onClick={takeBack}>
            {translate('dt13.lf.takeBack')}
          </button>
          {host.openPack && (
            <button type="button" className="link-btn" onClick={host.openPack}>
              {translate('dt13.lf.openPack')}
            </button>
          )}
        </div>
      )}
      <h3>{translate('dt13.lf.choose')}</h3>
      <p className="set-note">{translateCount('dt13.lf.nChosen', chosen.length, { n: chosen.length })}</p>
      {page.decisions.map((d) => (
        <label key={d.id} className="trail-check">
          <input type="checkbox" checked={chosen.includes(d.id)} onChange={(e) => setChosen(e.target.checked ? [...chosen, d.id] : chosen.filter((x) => x !== d.id))} /> <strong>{d.q}</strong>{' '}
          <span className="set-note">
            {translate('dt13.lf.row', { date: trailDate(d.at), opt: d.opts[d.choice]?.t ?? '', oc: translate(d.out ? `dt13.oc.${d.out.o}` : 'dt13.oc.none') })}
          </span>
        </label>
      ))}
      <Toggle label={translate('dt13.lf.sure')} on={withSure} onText={translate('dt13.lf.sureOn')} offText={translate('dt13.lf.sureOff')} set={setWithSure} />
      <p className="set-note">{translate('dt13.lf.never')}</p>
      <h3>{translate('dt13.lf.preview')}</h3>
      {preview.length === 0 ? <p className="set-note">{translate('dt13.lf.previewNone')}</p> : <LiftedDecisions copies={preview} />}
      <button type="button" className="primary" disabled={!preview.length} onClick={() => void lift()}>
        {preview.length ? translateCount('dt13.lf.goN', preview.length, { n: preview.length }) : translate('dt13.lf.go')}
      </button>
      {said && <p role="status">{said}</p>}
    </section>
  );
}

/** Lifted decisions as the examiner sees them. */
export function LiftedDecisions({ copies }: { copies: readonly Record<string, unknown>[] }) {
  return (
    <div className="trail-pack">
      <h3>{translate('dt13.pk.title')}</h3>
      <p className="set-note">{translate('dt13.pk.sub', { date: copies[0] ? trailDate(Date.parse(String(copies[0].lifted))) : '' })}</p>
      {copies.map((c) => {
        const opts = Array.isArray(c.opts) ? (c.opts as TrailOption[]) : [];
        const out = c.out as { o: Outcome; line: string } | null;
        return (
          <article key={String(c.id)} className="trail-card">
            <p>
              <strong>{String(c.q)}</strong>
            </p>
            <p>{translate('dt13.pk.options')}</p>
            <ul>
              {opts.map((o, i) => (
                <li key={i}>
                  {o.t}
                  {i === c.choice ? ` ${translate('dt13.pk.chosenMark')}` : ''}
                  {o.ai ? ` ${translate('dt13.pk.aiMark')}` : ''}
                </li>
              ))}
            </ul>
            {c.why ? <p>{translate('dt13.pk.why', { why: String(c.why) })}</p> : null}
            {typeof c.sure === 'number' ? <p>{translate('dt13.pk.sure', { sure: translate(`dt13.sure.${c.sure}`) })}</p> : null}
            <p>{out ? translate('dt13.pk.oc', { oc: `${translate(`dt13.oc.${out.o}`)}${out.line ? ` · ${out.line}` : ''}` }) : translate('dt13.pk.ocNot')}</p>
          </article>
        );
      })}
    </div>
  );
}

function TrailTeachers({ session }: { session: TrailSession }) {
  const s = useSession(session);
  const view = s.view;
  const students = view?.students ?? [];
  const firstShared = students.find((x) => x.shared) ?? students[0];
  const [picked, setPicked] = useState<string | null>(null);
  if (!view) return <Loading />;
  if (view.role !== 'teacher') return <p>{translate('dt13.t.notTeacher')}</p>;
  const one = students.find((x) => x.id === picked) ?? firstShared;
  const sharedN = students.filter((x) => x.shared).length;
  const patterns = classPatterns(view.pool);
  const most = Math.max(1, ...(patterns ?? []).map((p) => p.n));
  return (
    <section className="trail-teachers" aria-label={translate('dt13.t.title')}>
      <h2>{translate('dt13.t.title')}</h2>
      <p className="set-note">{translate('dt13.t.sub', { n: sharedN, size: view.size })}</p>
      <h3>{translate('dt13.t.one')}</h3>
      <p className="set-note">{translate('dt13.t.oneSub')}</p>
      {students.length === 0 ? (
        <p>{translate('dt13.t.noStudents')}</p>
      ) : (
        <div className="trail-columns">
          <ul className="trail-students" aria-label={translate('dt13.t.pick')}>
            {students.map((st) => (
              <li key={st.id}>
                <button type="button" className="pane-btn" aria-pressed={one?.id === st.id} onClick={() => setPicked(st.id)}>
                  {st.name} <span className="set-note">· {translate(st.shared ? 'dt13.t.sharedRow' : 'dt13.t.notShared')}</span>
                </button>
              </li>
            ))}
          </ul>
          {one && !one.shared ? (
            <div className="qovi-box">
              <p>{translate('dt13.t.locked', { name: one.name })}</p>
              <p className="set-note">{translate('dt13.t.lockedSub', { name: one.name })}</p>
            </div>
          ) : one ? (
            <div>
              <p className="set-note">
                {translate('dt13.t.readOnly', { name: one.name })} · {translate(one.sure ? 'dt13.t.withSure' : 'dt13.t.noSure')}
              </p>
              <ul className="trail-cards">
                {one.decisions.map((d) => (
                  <li key={d.id} className="trail-card">
                    <p>
                      <strong>{d.q}</strong>
                    </p>
                    <p className="set-note">
                      {translate(`dt13.topic.${d.topic}`)} · {trailDate(d.at)}
                    </p>
                    <TrailOptions d={d} />
                    {d.why && <p>{d.why}</p>}
                    <p className="set-note">{one.sure ? `${translate(`dt13.sure.${d.sure}`)}${d.pct !== null ? ` ${translate('dt13.pct', { n: d.pct })}` : ''}` : translate('dt13.t.hidden')}</p>
                    <p>{d.out ? `${translate(`dt13.oc.${d.out.o}`)}${d.out.line ? ` · ${d.out.line}` : ''}` : translate('dt13.oc.none')}</p>
                  </li>
                ))}
              </ul>
              {one.term ? (
                <>
                  <p className="set-note">{translate('dt13.t.term')}</p>
                  <TermPicture bands={one.term} they />
                </>
              ) : (
                <p className="set-note">{translate('dt13.t.noTerm')}</p>
              )}
            </div>
          ) : null}
        </div>
      )}
      <h3>{translate('dt13.t.patterns')}</h3>
      {patterns === null ? (
        <p data-trail="small">{translate('dt13.t.small', { min: GROUP_MIN })}</p>
      ) : (
        <div data-trail="patterns">
          <p className="set-note">{translate('dt13.t.patternsSub', { n: view.pool.students })}</p>
          <h4>{translate('dt13.t.about')}</h4>
          {patterns.map((p) => (
            <div key={p.topic} className="trail-band-row">
              <span>{translate(`dt13.topic.${p.topic}`)}</span>
              <span className="trail-bar" aria-hidden="true">
                <span className="trail-fill" style={{ width: `${(p.n / most) * 100}%` }} />
              </span>
              <span>{p.n}</span>
            </div>
          ))}
          <h4>{translate('dt13.t.other')}</h4>
          {patterns.some((p) => p.other !== null) ? (
            patterns.flatMap((p) =>
              p.other === null
                ? []
                : [
                    <div key={p.topic} className="trail-band-row" data-trail-other={p.topic}>
                      <span>{translate(`dt13.topic.${p.topic}`)}</span>
                      <span className="trail-bar" aria-hidden="true">
                        <span className="trail-fill" style={{ width: `${(p.other / Math.max(1, p.n)) * 100}%` }} />
                      </span>
                      <span>{translate('dt13.t.ofN', { n: p.other, of: p.n })}</span>
                    </div>,
                  ],
            )
          ) : (
            <p>{translate('dt13.t.otherNone', { min: GROUP_MIN })}</p>
          )}
          <p className="set-note">{translate('dt13.t.counts', { min: GROUP_MIN })}</p>
        </div>
      )}
    </section>
  );
}
