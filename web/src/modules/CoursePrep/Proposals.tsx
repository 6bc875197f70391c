// The agents' proposals beside Prepare's table: what students would see, every claim with where it comes from, the
// Critic's verdicts, and merging, sending back or leaving out. Notes come through the studio bar.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { PanelFrame, panels } from '../../frame/panels';
import { useDirty } from '../../frame/dirty';
import { openLessonsAt } from '../../frame/nav';
import { useBarContext } from '../../frame/bar';
import { ErrorLine, openInApp, t, useLoad } from './parts';
import { clock, shownError } from './prep';
import { actOn, canMerge, canSendBack, cardCounts, highlight, isHindi, itemsOf, keptNote, kindOf, loadProposals, refAddress, type Claim, type Proposal } from './proposals';

export function ProposalsPanel({ slug, runKey, onChanged, onClose }: { slug: string; runKey: string; onChanged: () => void; onClose: () => void }) {
  const list = useLoad(() => loadProposals(slug), [slug, runKey]);
  const reload = () => {
    list.reload();
    onChanged();
  };
  return (
    <DraftsFrame slug={slug} title={t('prep.proposalsH')} close={onClose}>
      <ErrorLine text={list.error} />
      {list.value && !list.value.proposals.length && <p>{t('prep.noProposals')}</p>}
      {list.value?.proposals.map((p) => <ProposalCard key={p.number} slug={slug} p={p} critic={list.value!.critic} onDone={reload} />)}
    </DraftsFrame>
  );
}

/** The proposals' side panel in the panel frame: its controls, its width, its own error boundary; closing it goes back to the table. */
function DraftsFrame({ slug, title, close, children }: { slug: string; title: string; close: () => void; children: ReactNode }) {
  useLayoutEffect(() => {
    const slot = panels.enter('drafts', slug, true);
    return () => panels.leave(slot);
  }, [slug]);
  return (
    <PanelFrame kind="drafts" scope={slug} title={title} label={title} className="prep-panel" act={(a) => (a.t === 'close' ? (close(), true) : false)}>
      {children}
    </PanelFrame>
  );
}

type Asking = null | 'merge' | 'send-back';

function ProposalCard({ slug, p, critic, onDone }: { slug: string; p: Proposal; critic: boolean; onDone: () => void }) {
  const original = useMemo(() => itemsOf(p), [p]);
  const [items, setItems] = useState(original);
  const [editing, setEditing] = useState(false);
  const [asking, setAsking] = useState<Asking>(null);
  const [note, setNote] = useState('');
  const noteNow = useRef('');
  noteNow.current = note;
  const [busy, setBusy] = useState(false);
  const [said, setSaid] = useState('');
  const [error, setError] = useState('');
  const changed = JSON.stringify(items) !== JSON.stringify(original);
  useDirty(editing && changed);
  const counts = cardCounts(p);
  const hindi = isHindi(p);

  // While a note is asked for, the bar keeps what the person writes to themself as this card's note.
  const bar = useMemo(
    () =>
      asking
        ? {
            course: slug,
            to: ['me'],
            toDefault: 'me',
            placeholder: t(asking === 'merge' ? 'prep.mergeNotePh' : 'prep.sendBackNotePh'),
            send: {
              me: async (words: string) => {
                const before = noteNow.current;
                setNote(keptNote(words));
                const merge = asking === 'merge';
                return {
                  t: t(merge ? 'lines9d.r.mergeKept' : 'clean9.r.redraftKept'),
                  s: t(merge ? 'lines9d.r.mergeKeptSub' : 'clean9.r.redraftKeptSub'),
                  undo: async () => {
                    setNote(before);
                    return t(merge ? 'lines9d.r.noteUndone' : 'clean9.r.redraftUndone');
                  },
                };
              },
            },
          }
        : null,
    [asking, slug],
  );
  useBarContext(bar);

  const run = async (action: 'merge' | 'send-back' | 'leave-out', body: Record<string, unknown>, doneKey: string, after: number) => {
    setBusy(true);
    setError('');
    try {
      await actOn(slug, p.number, action, body);
      setSaid(t(doneKey));
      setAsking(null);
      setTimeout(onDone, after);
    } catch (e) {
      setError(shownError(e));
      setBusy(false);
    }
  };
  useEffect(() => setNote(''), [asking]);

  return (
    <article className="cprep-box prep-card" data-proposal={p.number}>
      <p className="prep-chips">
        <span className="chip">{t('prep.proposalOpen')}</span> <span className="chip">#{p.number}</span>
        {!!p.sentBack?.length && <span className="chip">{t('prep.sentBackN', { n: p.sentBack.length })}</span>}
        {p.critic && !hindi && <span className="chip">{t('prep.criticSays', { yes: counts.yes, partly: counts.partly, no: counts.no })}</span>}
        {counts.quoted > 0 && <span className={counts.found === counts.quoted ? 'chip good' : 'chip'}>{t('prep.quotesFound', { found: counts.found, of: counts.quoted })}</span>}
        {counts.problems > 0 && <span className="chip">{t('mat.problems', { n: counts.problems })}</span>}
      </p>
      <h3>{p.data.title ?? ''}</h3>
      <p className="tch-note">{t('mat.drafted', { what: t(`mat.${kindOf(p)}`), model: p.data.model ?? '', prompt: p.data.prompt ?? '' })}</p>
      {(p.sentBack ?? []).map((s, i) => (
        <p key={i} className="tch-note">
          {t('prep.youSent', { note: s.note ?? '' })}
        </p>
      ))}
      {editing ? <ItemFields kind={kindOf(p)} items={items} onChange={setItems} /> : <Items kind={kindOf(p)} items={items} />}
      <Claims p={p} critic={critic} />
      {said ? (
        <p role="status" data-said>
          {said}
        </p>
      ) : (
        <>
          {asking && (
            <div className="cprep-box" data-note={asking}>
              <p>{t(asking === 'merge' ? 'prep.mergeNote' : 'prep.sendBackNote')}</p>
              <p data-kept-note>{note || t('prep.noteInBar')}</p>
            </div>
          )}
          <div className="v3-btns">
            {!editing ? (
              <button type="button" className="pane-btn" onClick={() => setEditing(true)}>
                {t('prep.changeWords')}
              </button>
            ) : (
              <button
                type="button"
                className="pane-btn"
                onClick={() => {
                  setItems(original);
                  setEditing(false);
                }}
              >
                {t('prep.keepAiWords')}
              </button>
            )}
            {asking !== 'merge' ? (
              <button type="button" className="pane-btn primary" data-act="merge-ask" disabled={busy} onClick={() => setAsking('merge')}>
                {t(editing && changed ? 'prep.mergeChanged' : 'prep.merge')}
              </button>
            ) : (
              <button type="button" className="pane-btn primary" data-act="merge" disabled={busy || !canMerge(note, items)} onClick={() => void run('merge', { note: note.trim(), ...(changed ? { items } : {}) }, 'prep.merged', 2500)}>
                {t(editing && changed ? 'prep.mergeChanged' : 'prep.merge')}
              </button>
            )}
            {asking !== 'send-back' ? (
              <button type="button" className="pane-btn" data-act="send-back-ask" disabled={busy} onClick={() => setAsking('send-back')}>
                {t('prep.sendBackAsk')}
              </button>
            ) : (
              <button type="button" className="pane-btn" data-act="send-back" disabled={busy || !canSendBack(note)} onClick={() => void run('send-back', { note: note.trim() }, 'prep.sentBack', 600)}>
                {t('prep.sendBack')}
              </button>
            )}
            <button type="button" className="pane-btn" data-act="leave-out" disabled={busy} onClick={() => void run('leave-out', {}, 'prep.leftOutDone', 600)}>
              {t('prep.leaveOut')}
            </button>
            {p.url && (
              <button type="button" className="pane-btn" onClick={() => openInApp(p.url)}>
                {t('prep.onKelmhub')}
              </button>
            )}
          </div>
        </>
      )}
      <ErrorLine text={error} />
    </article>
  );
}

const str = (v: unknown) => (typeof v === 'string' ? v : '');

function Items({ kind, items }: { kind: string; items: Record<string, unknown>[] }) {
  if (kind === 'quiz')
    return (
      <ol data-items>
        {items.map((q, i) => (
          <li key={i}>
            {str(q.question)}
            <ul>
              {(Array.isArray(q.options) ? (q.options as { text?: string; feedback?: string }[]) : []).map((o, j) => (
                <li key={j}>{j === q.correct ? <strong>{`✓ ${o.text ?? ''}`}</strong> : (o.text ?? '')}{` - ${o.feedback ?? ''}`}</li>
              ))}
            </ul>
          </li>
        ))}
      </ol>
    );
  if (kind === 'pause')
    return (
      <ul data-items>
        {items.map((x, i) => (
          <li key={i}>{`${clock(Number(x.t) || 0)} ${str(x.text)}`}</li>
        ))}
      </ul>
    );
  if (kind === 'plain')
    return (
      <div data-items>
        {items.map((x, i) => (
          <p key={i}>{str(x.text)}</p>
        ))}
      </div>
    );
  if (kind === 'rubric')
    return (
      <table data-items>
        <thead>
          <tr>
            {['criterion', 'strong', 'developing', 'beginning'].map((c) => (
              <th key={c}>{t(`mat.r.${c}`)}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {items.map((x, i) => (
            <tr key={i}>
              {['criterion', 'strong', 'developing', 'beginning'].map((c) => (
                <td key={c}>{str(x[c])}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    );
  if (kind === 'readings' || kind === 'cases')
    return (
      <ul data-items>
        {items.map((x, i) => (
          <li key={i}>
            <button type="button" className="page-link" onClick={() => openInApp(str(x.url))}>
              {str(x.title)}
            </button>{' '}
            {str(x.why)} <small>{str(x.url)}</small>
          </li>
        ))}
      </ul>
    );
  return (
    <ul data-items>
      {items.map((x, i) => (
        <li key={i}>{str(x.text)}</li>
      ))}
    </ul>
  );
}

const FIELDS: Record<string, string[]> = { rubric: ['criterion', 'strong', 'developing', 'beginning'], readings: ['title', 'why', 'url'], cases: ['title', 'why', 'url'] };

function ItemFields({ kind, items, onChange }: { kind: string; items: Record<string, unknown>[]; onChange: (items: Record<string, unknown>[]) => void }) {
  const set = (i: number, patch: Record<string, unknown>) => onChange(items.map((x, j) => (j === i ? { ...x, ...patch } : x)));
  return (
    <ol data-edit>
      {items.map((x, i) => (
        <li key={i}>
          {kind === 'quiz' ? (
            <>
              <input aria-label={t('mat.question')} value={str(x.question)} onChange={(e) => set(i, { question: e.target.value })} />
              {(Array.isArray(x.options) ? (x.options as { text?: string; feedback?: string }[]) : []).map((o, j, all) => (
                <div key={j}>
                  <input type="radio" name={`correct-${i}`} checked={x.correct === j} onChange={() => set(i, { correct: j })} />
                  <input aria-label={t('mat.option')} value={o.text ?? ''} onChange={(e) => set(i, { options: all.map((y, k) => (k === j ? { ...y, text: e.target.value } : y)) })} />
                  <input aria-label={t('mat.feedback')} value={o.feedback ?? ''} onChange={(e) => set(i, { options: all.map((y, k) => (k === j ? { ...y, feedback: e.target.value } : y)) })} />
                </div>
              ))}
            </>
          ) : FIELDS[kind] ? (
            FIELDS[kind]!.map((f) => <input key={f} aria-label={f} value={str(x[f])} onChange={(e) => set(i, { [f]: e.target.value })} />)
          ) : kind === 'plain' ? (
            <textarea rows={4} value={str(x.text)} onChange={(e) => set(i, { text: e.target.value })} />
          ) : (
            <input value={str(x.text)} onChange={(e) => set(i, { text: e.target.value })} />
          )}
          <button type="button" className="chip" aria-label={t('prep.removeItem')} onClick={() => onChange(items.filter((_, j) => j !== i))}>
            ×
          </button>
        </li>
      ))}
    </ol>
  );
}

function Marked({ text, quote }: { text: string; quote?: string }) {
  const h = highlight(text, quote);
  return h ? (
    <>
      {h[0]}
      <mark>{h[1]}</mark>
      {h[2]}
    </>
  ) : (
    <>{text}</>
  );
}

function Claims({ p, critic }: { p: Proposal; critic: boolean }) {
  const hindi = isHindi(p);
  const claims: Claim[] = p.data.claims ?? [];
  const verdicts = new Map((p.critic?.claims ?? []).map((c) => [c.n, c]));
  if (!claims.length) return null;
  const lessonUrl = p.data.url ?? '';
  return (
    <section data-claims>
      <h4>{t(hindi ? 'mat.hiClaims' : 'prep.claims')}</h4>
      <ol>
        {claims.map((c, i) => {
          const v = !hindi ? verdicts.get(i + 1) : undefined;
          const found = !hindi && c.found ? c.quote : undefined;
          return (
            <li key={i} data-claim={i + 1}>
              <p>{hindi ? (c.en ?? '') : (c.text ?? '')}</p>
              {hindi && (
                <p>
                  {t('mat.hiDraft')} {c.text ?? ''}
                </p>
              )}
              {(c.checks ?? []).map((x, j) => (
                <p key={j} className="cprep-warn">
                  {t('mat.machine')} {x}
                </p>
              ))}
              {!hindi && c.quote && (
                <p className="tch-note">
                  {t(c.found ? 'prep.quoteOk' : 'prep.quoteNo')} “{c.quote}”
                </p>
              )}
              {c.web ? (
                <p>
                  <button type="button" className="page-link" onClick={() => openInApp(c.web?.url)}>
                    {t('prep.webFound', { date: c.web.at ?? '' })}
                  </button>{' '}
                  <Marked text={c.web.excerpt ?? ''} quote={found} />
                </p>
              ) : c.refs?.length ? (
                c.refs.map((r, j) => (
                  <p key={j} data-ref={j}>
                    <button type="button" className="chip" onClick={() => lessonUrl && openLessonsAt(refAddress(lessonUrl, r.t))}>
                      {typeof r.t === 'number' ? clock(r.t) : t('prep.slideN', { n: r.n ?? j + 1 })}
                    </button>{' '}
                    <Marked text={r.text ?? ''} quote={typeof c.found !== 'number' || c.found === r.n ? found : undefined} />
                  </p>
                ))
              ) : (
                <p className="tch-note">{t('prep.noRef')}</p>
              )}
              {v && (
                <p className="tch-note" data-verdict={v.supported}>
                  {t(v.supported === 'yes' ? 'prep.cYes' : v.supported === 'partly' ? 'prep.cPartly' : 'prep.cNo')} {v.note ?? ''}
                </p>
              )}
            </li>
          );
        })}
      </ol>
      <p className="tch-note">
        {hindi
          ? t('mat.hiNoCritic')
          : p.critic
            ? `${t('prep.criticBy', { model: p.critic.model ?? '' })}${p.critic.overall ? ` ${t('prep.lookFirst', { note: p.critic.overall })}` : ''}`
            : critic
              ? t('prep.criticSilent')
              : t('prep.noCritic')}
      </p>
    </section>
  );
}
