// The decision trail's list of decisions (grouped by day) and the page that compares a decision's options.
import { useMemo, useState } from 'react';
import { currentLanguage, currentLocale, translate, translateCount } from '../../i18n/lang';
import { record_help_fact } from '../../frame/aihelp';
import { askProposal, criterionPrompt, type AskDeps, type Proposal } from './trailAsk';
import { dateFormat } from './dates';
import './trail.css';
import {
  addRow,
  barPlace,
  hasUnscored,
  isWaiting,
  keepMatrix,
  matrixScale,
  matrixVerdict,
  optionRanges,
  startMatrix,
  type Sure,
  type TrailCriterion,
  type TrailDecision,
} from './trail';
import { ErrorLine } from '../../frame/kit3';

export function trailDate(ms: number, now = new Date()): string {
  const d = new Date(ms);
  const year = d.getFullYear() !== now.getFullYear() ? { year: 'numeric' as const } : {};
  return dateFormat(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short', ...year }).format(d);
}

function SureBars({ sure, pct }: { sure: Sure; pct: number | null }) {
  return (
    <span className="trail-sure">
      <span aria-hidden="true">{'▮'.repeat(sure) + '▯'.repeat(3 - sure)}</span> {translate(`dt13.sure.${sure}`)}
      {pct !== null ? ` ${translate('dt13.pct', { n: pct })}` : ''}
    </span>
  );
}

/** A decision's options, the chosen one named and the AI's marked. */
export function TrailOptions({ d }: { d: TrailDecision }) {
  return (
    <ul className="trail-opts">
      {d.opts.map((o, i) => (
        <li key={i} className={i === d.choice ? 'is-chosen' : undefined}>
          {i === d.choice ? translate('dt13.chosen', { opt: o.t }) : o.t}
          {o.ai ? <span className="chip"> {translate('dt13.ai')}</span> : null}
        </li>
      ))}
    </ul>
  );
}

function DecisionCard({ d, onOpen }: { d: TrailDecision; onOpen: (id: string) => void }) {
  return (
    <li className="trail-card">
      <button type="button" className="link-btn trail-q" onClick={() => onOpen(d.id)} aria-label={`${d.q} · ${translate('dt13.more')}`}>
        {d.q}
      </button>
      <p className="set-note">
        {translate(`dt13.topic.${d.topic}`)} · {trailDate(d.at)} · {translateCount('dt13.optsN', d.opts.length, { n: d.opts.length })}
      </p>
      {d.prompt ? <p className="set-note">{translate('dt13.promptedBy', { note: d.prompt.label })}</p> : null}
      <TrailOptions d={d} />
      {d.why ? <p>{d.why}</p> : null}
      <SureBars sure={d.sure} pct={d.pct} />
      <p className="trail-out">
        {d.out ? `${translate(`dt13.oc.${d.out.o}`)} · ${trailDate(d.out.at)}` : translate('dt13.oc.none')}
        {d.out?.line ? ` · ${d.out.line}` : ''}
      </p>
      {d.links.length ? <p className="set-note">{d.links.map((l) => l.label).join(' · ')}</p> : null}
    </li>
  );
}

/** The student's decisions of one brief, newest day first, with their counts. */
export function TrailDecisions(props: { decisions: readonly TrailDecision[]; onOpen: (id: string) => void }) {
  const days = useMemo(() => {
    const groups: { label: string; items: TrailDecision[] }[] = [];
    for (const d of [...props.decisions].sort((a, b) => b.at - a.at)) {
      const label = trailDate(d.at);
      const last = groups[groups.length - 1];
      if (last && last.label === label) last.items.push(d);
      else groups.push({ label, items: [d] });
    }
    return groups;
  }, [props.decisions]);
  const n = props.decisions.length;
  const waiting = props.decisions.filter(isWaiting).length;
  return (
    <section className="trail" aria-label={translate('dt13.title')}>
      <h2>{translate('dt13.title')}</h2>
      {n ? (
        <p className="set-note">
          {translateCount('dt13.count', n, { n })} · {translateCount('dt13.waitingN', waiting, { n: waiting })}
        </p>
      ) : (
        <>
          <p className="set-note">{translate('dt13.lede')}</p>
          <p>{translate('dt13.empty')}</p>
        </>
      )}
      {days.map((g) => (
        <div key={g.label} className="trail-day">
          <h3>{g.label}</h3>
          <ul className="trail-cards">
            {g.items.map((d) => (
              <DecisionCard key={d.id} d={d} onOpen={props.onOpen} />
            ))}
          </ul>
        </div>
      ))}
    </section>
  );
}

const SCORE_ORDER = [3, 2, 1, 0] as const;

/** Compares the options of one decision: weighted criteria, scores with "not sure", and the ranges they give. */
export function TrailCompare(props: { decision: TrailDecision | null; onKeep: (d: TrailDecision) => void; ask?: { course: string; deps: AskDeps } }) {
  const d = props.decision;
  const [rows, setRows] = useState<TrailCriterion[]>(() => (d ? startMatrix(d) : []));
  const [kept, setKept] = useState(false);
  const [typed, setTyped] = useState('');
  const [ai, setAi] = useState<{ asking?: boolean; proposal?: Proposal; said?: string }>({});
  if (!d) return <p>{translate('dt13.cmp.gone')}</p>;
  const askAi = async (ask: { course: string; deps: AskDeps }) => {
    setAi({ asking: true });
    const names = rows.map((r) => r.name);
    setAi({ proposal: await askProposal(ask.deps, ask.course, [d.q, ...names].join(' '), criterionPrompt(d.q, d.opts.map((o) => o.t), names, currentLanguage())) });
  };
  const answerAi = (course: string, text: string, take: boolean) => {
    if (take) {
      const next = addRow(rows, text, d.opts.length, true);
      if (next) change(next);
    }
    record_help_fact('C', 'suggest', course);
    setAi({ said: take ? translate('dt13.cmp.aiAdded') : '' });
  };
  const change = (next: TrailCriterion[]) => {
    setRows(next);
    setKept(false);
  };
  const setCell = (r: number, i: number, cell: { s?: number; u?: boolean }) =>
    change(rows.map((row, k) => (k !== r ? row : { ...row, s: row.s.map((x, j) => (j === i && cell.s !== undefined ? cell.s : x)), u: row.u.map((x, j) => (j === i && cell.u !== undefined ? cell.u : x)) })));
  const ranges = optionRanges(rows, d.opts.length);
  const { min, max } = matrixScale(rows);
  const { top, overlap } = matrixVerdict(ranges);
  const names = (ix: number[]) => ix.map((i) => d.opts[i]!.t).join(', ');
  return (
    <section className="trail-compare" aria-label={translate('dt13.cmp.title')}>
      <h2>{translate('dt13.cmp.title')}</h2>
      <p className="set-note">{translate('dt13.cmp.sub', { q: d.q, date: trailDate(d.at) })}</p>
      <div className="qovi-box">
        <h3>{translate('dt13.cmp.aidHead')}</h3>
        <p>{translate('dt13.cmp.aid')}</p>
      </div>
      <h3>{translate('dt13.cmp.crit')}</h3>
      {rows.length === 0 ? <p>{translate('dt13.cmp.none')}</p> : null}
      <table className="trail-matrix">
        <thead>
          <tr>
            <th scope="col">{translate('dt13.cmp.crit')}</th>
            {d.opts.map((o, i) => (
              <th key={i} scope="col">
                {o.t}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row, r) => (
            <tr key={row.name}>
              <th scope="row">
                {row.name}
                {row.ai ? <span className="chip"> {translate('dt13.ai')}</span> : null}
                <select aria-label={translate('dt13.cmp.matters', { c: row.name })} value={row.w} onChange={(e) => change(rows.map((x, k) => (k === r ? { ...x, w: Number(e.target.value) as Sure } : x)))}>
                  {[1, 2, 3].map((w) => (
                    <option key={w} value={w}>
                      {translate(`dt13.w.${w}`)}
                    </option>
                  ))}
                </select>
              </th>
              {d.opts.map((o, i) => (
                <td key={i}>
                  <select aria-label={`${row.name} · ${o.t}`} value={row.s[i] ?? 0} onChange={(e) => setCell(r, i, { s: Number(e.target.value) })}>
                    {SCORE_ORDER.map((s) => (
                      <option key={s} value={s}>
                        {translate(`dt13.s.${s}`)}
                      </option>
                    ))}
                  </select>
                  <label>
                    <input type="checkbox" checked={row.u[i] === true} onChange={(e) => setCell(r, i, { u: e.target.checked })} /> {translate('dt13.cmp.unsure')}
                  </label>
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          const next = addRow(rows, typed, d.opts.length);
          if (next) {
            change(next);
            setTyped('');
          }
        }}
      >
        <input aria-label={translate('dt13.cmp.newCrit')} placeholder={translate('dt13.cmp.newCrit')} maxLength={120} value={typed} onChange={(e) => setTyped(e.target.value)} />
        <button type="submit" className="pane-btn">
          {translate('dt13.f.addOpt')}
        </button>
      </form>
      <h3>{translate('dt13.cmp.result')}</h3>
      <p className="set-note">{translate('dt13.cmp.scale', { min, max })}</p>
      <ul className="trail-result">
        {ranges.map((x, i) => (
          <li key={i}>
            <span className="trail-opt">{d.opts[i]!.t}</span>
            <span className="trail-bar" aria-hidden="true">
              <span className="trail-band" style={{ left: `${barPlace(x.lo, min, max)}%`, width: `${barPlace(x.hi, min, max) - barPlace(x.lo, min, max)}%` }} />
              <span className="trail-point" style={{ left: `${barPlace(x.mid, min, max)}%` }} />
            </span>
            <span>{x.lo === x.hi ? x.mid : translate('dt13.cmp.range', { lo: x.lo, hi: x.hi })}</span>
          </li>
        ))}
      </ul>
      {rows.length ? <p>{overlap.length ? translate('dt13.cmp.overlap', { top: d.opts[top]!.t, others: names(overlap) }) : translate('dt13.cmp.ahead', { top: d.opts[top]!.t })}</p> : null}
      {hasUnscored(rows) ? <p className="set-note">{translate('dt13.cmp.unscored')}</p> : null}
      <p>
        <strong>{translate('dt13.cmp.yours')}</strong> {translate('dt13.cmp.yoursLine', { opt: d.opts[d.choice]!.t })}
      </p>
      <div className="qovi-actions">
        <button
          type="button"
          className="pane-btn"
          onClick={() => {
            props.onKeep(keepMatrix(d, rows));
            setKept(true);
          }}
        >
          {translate('dt13.cmp.keep')}
        </button>
        <button type="button" className="link-btn" onClick={() => change(startMatrix({ ...d, mx: null }))}>
          {translate('dt13.cmp.again')}
        </button>
        {kept ? <span role="status">{translate('dt13.cmp.kept')}</span> : null}
      </div>
      {props.ask && <CriteriaAsk ask={props.ask} ai={ai} askAi={askAi} answerAi={answerAi} />}
    </section>
  );
}

/** Asking the course AI for a criterion the student may have missed; the student scores it, the AI never does. */
function CriteriaAsk(props: {
  ask: { course: string; deps: AskDeps };
  ai: { asking?: boolean; proposal?: Proposal; said?: string };
  askAi: (ask: { course: string; deps: AskDeps }) => Promise<void>;
  answerAi: (course: string, text: string, take: boolean) => void;
}) {
  const { ai, ask } = props;
  const p = ai.proposal;
  return (
    <div className="qovi-box trail-ai">
      {!p && ai.said === undefined && (
        <button type="button" className="link-btn" disabled={ai.asking} onClick={() => void props.askAi(ask)}>
          {translate(ai.asking ? 'dt13.asking' : 'dt13.cmp.aiAsk')}
        </button>
      )}
      {p?.kind === 'refused' && <ErrorLine>{translate(p.key)}</ErrorLine>}
      {p?.kind === 'failed' && <ErrorLine>{p.text}</ErrorLine>}
      {p?.kind === 'none' && <p role="status">{translate('dt13.ai.none')}</p>}
      {p?.kind === 'got' && (
        <>
          <h3>{translate('dt13.cmp.aiHead')}</h3>
          <p>{translate('dt13.cmp.aiLine', { c: p.text })}</p>
          <button type="button" className="pane-btn" onClick={() => props.answerAi(ask.course, p.text, true)}>
            {translate('dt13.cmp.aiAdd')}
          </button>
          <button type="button" className="link-btn" onClick={() => props.answerAi(ask.course, p.text, false)}>
            {translate('dt13.aiNo')}
          </button>
          <p className="set-note">{translate('dt13.cmp.aiNever')}</p>
        </>
      )}
      {ai.said ? <p role="status">{ai.said}</p> : null}
    </div>
  );
}
