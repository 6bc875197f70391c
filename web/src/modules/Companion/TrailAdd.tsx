// A trail's add page: a decision written with its options, its choice and how sure, the AI's proposals beside it.
import { useEffect, useRef, useState } from 'react';
import { ErrorLine } from '../../frame/kit3';
import { record_help_fact } from '../../frame/aihelp';
import { currentLanguage, translate } from '../../i18n/lang';
import {
  addOption,
  appendDecision,
  choiceAfterRemoving,
  formNeed,
  LINKS_MAX,
  newDecisionId,
  sliderPct,
  TOPICS,
  type FormNeed,
  type Sure,
  type Topic,
  type TrailDecision,
  type TrailOption,
  type TrailPage,
} from './trail';
import { askProposal, optionPrompt, realAsk, type Proposal } from './trailAsk';
import type { LinkCandidate } from '../../frame/trailLinks';
import type { TrailHost } from './TrailPages';

const NEED_KEY: Record<FormNeed, string> = { q: 'dt13.need.q', opts: 'dt13.need.opts', choice: 'dt13.need.choice', sure: 'dt13.need.sure' };

export function TrailAdd(props: { host: TrailHost; q?: string; prompt?: { key: string; label: string }; page: TrailPage; save: (p: TrailPage) => Promise<string | null>; done: () => void }) {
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
