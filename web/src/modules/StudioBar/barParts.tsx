// The studio bar's parts: the outbox panel, the receipt line, the Ask answer, the field's lists, the chips, the
// moments of the lecture being watched and the peek.
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { translate } from '../../i18n/lang';
import { ErrorLine } from '../../frame/kit3';
import { openLessonsAt } from '../../frame/nav';
import { outboxItems, watchOutbox, type OutboxItem } from '../../frame/outbox';
import { CareNotice } from '../../frame/askParts/CareNotice';
import { AskConsentCard } from '../../frame/askParts/ConsentCard';
import { clock, KIND_LABEL } from '../../frame/bar/find';
import type { Chip } from '../../frame/bar/dock';
import { rowState, rowText } from './outboxRows';
import { playerMarks, type PlayerMark } from './player';
import { holdFocusIn } from './inert';
import type { Answer, Bar } from '../../frame/bar/model';
import { answerSummary } from '../../frame/bar/answerSummary';
import { caughtList } from '../../frame/core/caught';
import { useBar } from './barHooks';

export function OutboxPanel({ bar }: { bar: Bar }) {
  const items = useSyncExternalStore(watchOutbox, outboxItems) as readonly OutboxItem[];
  const panel = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = panel.current;
    const foot = el?.closest<HTMLElement>('.sbar')?.querySelector<HTMLElement>('.sbar-foot') ?? null;
    if (!el) return;
    // Everything but the inspector and the bar's foot goes inert; Tab cycles between the two, and the focus comes back.
    return holdFocusIn(el, foot, () => bar.focusField());
  }, [bar]);
  const takeBack = async (id: string) => {
    const taken = await bar.ops.outboxTake(id);
    bar.patch({ said: translate(taken ? 'sbar.out.takenBack' : 'sbar.r.tooLate') });
  };
  const time = (at: number) => new Date(at).toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit', second: '2-digit' });
  return (
    <div className="sbar-scrim" onClick={(e) => e.target === e.currentTarget && bar.closeOutbox()}>
      <div
        className="sbar-inspector"
        role="dialog"
        aria-modal="true"
        aria-labelledby="sbar-out-title"
        ref={panel}
        onKeyDown={(e) => e.key === 'Escape' && bar.closeOutbox()}
      >
        <header className="sbar-insp-head">
          <h2 id="sbar-out-title">{translate('sbar.out.title')}</h2>
          <p>{translate('sbar.out.sub')}</p>
          <button type="button" className="pane-btn" onClick={() => bar.closeOutbox()}>
            {translate('sbar.insp.close')}
          </button>
        </header>
        {items.length === 0 ? (
          <p className="sbar-empty">{translate('sbar.out.empty')}</p>
        ) : (
          <>
            <h3 className="sbar-out-count">{translate(items.length === 1 ? 'sbar.out.one' : 'sbar.out.many')}</h3>
            <ul className="sbar-out-list">
              {items.map((item) => {
                const st = rowState(item);
                return (
                  <li key={item.id} className="sbar-out-row" data-state={st.kind}>
                    <strong>{translate('sbar.out.to', { to: item.toLabel ?? item.to })}</strong>
                    <p>{rowText(item.text ?? '')}</p>
                    {item.about && <p className="sbar-out-about">{translate('sbar.out.about', { about: item.about })}</p>}
                    <p className="sbar-out-state">
                      {st.kind === 'sending'
                        ? translate('sbar.out.sending')
                        : st.kind === 'error'
                          ? translate('sbar.out.error', { e: st.e })
                          : translate('sbar.out.waits', { time: time(st.at) })}
                    </p>
                    {st.kind !== 'sending' && (
                      <button type="button" className="pane-btn" onClick={() => void takeBack(item.id)}>
                        {translate('sbar.out.takeBack')}
                      </button>
                    )}
                  </li>
                );
              })}
            </ul>
          </>
        )}
        <button type="button" className="page-back" onClick={() => bar.closeOutbox()}>
          {translate('fr.backToWork')}
        </button>
      </div>
    </div>
  );
}

export function ReceiptLine({ bar }: { bar: Bar }) {
  const { receipt } = useBar(bar);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    bar.setFocusCheck(() => !!box.current && box.current.contains(document.activeElement));
  }, [bar]);
  useEffect(() => {
    if (receipt?.focus) box.current?.focus();
  }, [receipt?.n, receipt?.focus]);
  if (!receipt) return null;
  return (
    <div className={`sbar-receipt${receipt.care ? ' is-care' : ''}`} ref={box} tabIndex={-1} data-colour={receipt.colour}>
      <span aria-hidden="true">{receipt.care ? '×' : '✓'}</span>
      <strong>{receipt.t}</strong>
      {receipt.s && <span> · {receipt.s}</span>}
      {receipt.undo && (
        <button type="button" className="pane-btn" onClick={() => void bar.runUndo()}>
          {translate('sbar.r.undo')}
        </button>
      )}
      {receipt.acts?.map((a) => (
        <button
          key={a.text}
          type="button"
          className="pane-btn"
          onClick={() => {
            bar.hideReceipt();
            a.run();
          }}
        >
          {a.text}
        </button>
      ))}
    </div>
  );
}

/** The answer as one line: whether it is ready, the lecture time it is about, the question, and the way to see it. */
export function QuietAnswer({ bar, answer, show }: { bar: Bar; answer: Answer; show: () => void }) {
  const sum = answerSummary(answer);
  return (
    <div className="sbar-answer is-quiet" role="region" aria-label={translate('sbar.a.who')} data-answer={sum.n} data-state={sum.state}>
      <p className="sbar-a-head">
        <b>{translate('ask.ai')}</b> {translate(sum.state === 'ready' ? 'sbar.a.ready' : 'ask.thinking')}
        {sum.t !== null && ` · ${clock(sum.t)}`}
      </p>
      <p className="sbar-a-q">“{answer.q}”</p>
      <div className="v3-btns">
        <button type="button" className="pane-btn" onClick={show}>
          {translate('sbar.a.show')}
        </button>
        <button type="button" className="pane-btn" onClick={() => bar.ops.dismissAnswer()}>
          {translate('sbar.insp.close')}
        </button>
      </div>
    </div>
  );
}

export function AnswerPanel({ bar }: { bar: Bar }) {
  const s = useBar(bar);
  const { answer } = s;
  if (!answer) return null;
  if (answer.care) return <CareNotice care={answer.care} onClose={() => bar.closeCare()} />;
  return (
    <div className="sbar-answer" role="region" aria-label={translate('sbar.a.who')}>
      <p className="sbar-a-head">
        <b>{translate('ask.ai')}</b> {translate('sbar.a.who')}
        {answer.assistant && ` · ${answer.assistant}`}
      </p>
      <p>
        {answer.about && `${translate('sbar.about')} ${answer.about.label}: `}“{answer.q}”
      </p>
      {answer.lesson && <p className="sbar-a-lesson">{translate('bp.s.sentLesson', { lesson: answer.lesson })}</p>}
      {answer.consent ? (
        <AskConsentCard card={answer.consent} onYes={() => bar.consentAnswered(true)} openPage={openLessonsAt} />
      ) : answer.text ? (
        answer.text.split(/\n{2,}/).map((p, i) => <p key={i}>{p}</p>)
      ) : (
        !answer.error && <p>{translate('ask.thinking')}</p>
      )}
      {answer.error && <ErrorLine>{answer.error}</ErrorLine>}
      {answer.sources.length > 0 && (
        <p className="sbar-a-from">
          {translate('sbar.a.from')}{' '}
          {answer.sources.map((src) =>
            src.address && s.app?.openSource ? (
              <button key={src.address} type="button" className="page-back" title={translate('bp.jump')} onClick={() => s.app?.openSource?.(answer.slug, src.address)}>
                {src.title}
              </button>
            ) : (
              <span key={src.title}>{src.title} </span>
            ),
          )}
        </p>
      )}
      <div className="v3-btns">
        {answer.streaming && (
          <button type="button" className="pane-btn" onClick={() => bar.ops.dismissAnswer()}>
            {translate('ask.stop')}
          </button>
        )}
        <button type="button" className="pane-btn" onClick={() => bar.ops.dismissAnswer()}>
          {translate('sbar.insp.close')}
        </button>
        <button type="button" className="pane-btn" onClick={() => bar.ops.write({ to: 'ask', about: answer.about ?? undefined, text: '' })}>
          {translate('sbar.a.more')}
        </button>
        {bar.canKeepAnswer() && (
          <button type="button" className="pane-btn" onClick={() => void bar.keepAnswer()}>
            {translate('sbar.a.keep')}
          </button>
        )}
      </div>
    </div>
  );
}

export function Lists({ bar }: { bar: Bar }) {
  const s = useBar(bar);
  if (s.finding) {
    const rows = bar.findRows();
    const words = s.text.trim();
    return (
      <div className="sbar-list" role="listbox" aria-label={translate('sbar.f.label')}>
        <h3>{translate(words ? 'sbar.f.goTo' : 'sbar.f.places')}</h3>
        {rows.length === 0 && <p>{s.looking ? translate('sbar.f.looking') : translate('lo18.findNone', { q: words })}</p>}
        {rows.map((r, i) => (
          <div
            key={r.key}
            role="option"
            aria-selected={i === s.mi}
            className="sbar-row"
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => {
              bar.patch({ mi: i });
              void bar.send();
            }}
          >
            <span>{r.label}</span>
            {r.sub && <small>{r.sub}</small>}
            <em>{translate(KIND_LABEL[r.kind])}</em>
          </div>
        ))}
      </div>
    );
  }
  if (s.menu === 'slash') {
    const rows = bar.slashRows();
    return (
      <div className="sbar-list" role="listbox" aria-label={translate('sbar.act.head')}>
        <h3>{translate('sbar.act.head')}</h3>
        {rows.length === 0 && <p>{translate('sbar.act.none', { q: s.text.slice(1) })}</p>}
        {rows.map((r, i) => (
          <div key={r.cmd} role="option" aria-selected={i === s.mi} aria-disabled={!!r.why} className="sbar-row" onMouseDown={(e) => e.preventDefault()} onClick={() => bar.runAction(r)}>
            <span>{r.label}</span>
            <small>{r.why ?? r.sub}</small>
            <em>/{r.cmd}</em>
          </div>
        ))}
      </div>
    );
  }
  if (s.menu === 'to') {
    const { list, dest } = bar.destinations();
    return (
      <div className="sbar-list" role="menu" aria-label={translate('sbar.to.head')}>
        <h3>{translate('sbar.to.head')}</h3>
        {list.map((d) => (
          <div key={d.id} role="menuitemradio" aria-checked={d.id === dest?.id} className="sbar-row" tabIndex={0} onClick={() => bar.patch({ picked: d.id, menu: null })}>
            <span className={`sbar-dot is-${d.audience}`} aria-hidden="true" />
            <span>{bar.displayName(d)}</span>
            <small>{d.subText ?? translate(d.sub, d.vars)}</small>
          </div>
        ))}
      </div>
    );
  }
  return null;
}

export function ChipButton({ bar, chip, where }: { bar: Bar; chip: Chip; where: string }) {
  const dock = bar.get().app?.dock;
  if (chip.kind === 'screen') {
    const c = chip.chip;
    return (
      <button
        type="button"
        className={`sbar-chip${chip.compact ? ' is-compact' : ''}`}
        aria-label={translate('sbar.dk.go', { title: c.title, sub: c.sub ?? '' })}
        onClick={() => {
          bar.ops.close();
          c.open();
        }}
      >
        <span className="sbar-chip-dot" style={{ background: c.hue }} aria-hidden="true" />
        {c.title}
        {!chip.compact && c.sub && <small> {c.sub}</small>}
      </button>
    );
  }
  const item = dock?.[chip.item];
  if (!item) return null;
  const shown = bar.get().peek === chip.item;
  const watch = chip.item === 'watch' ? dock?.watch : null;
  return (
    <span className={`sbar-chip${chip.compact ? ' is-compact' : ''}`}>
      {watch && (
        <button type="button" className="sbar-play" onClick={() => (watch.playing ? dock?.pause?.() : dock?.play?.())}>
          {watch.playing ? translate('now.pause') : watch.opens ? translate('fx14.playInClass', { t: clock(watch.t ?? 0) }) : translate('now.play')}
        </button>
      )}
      {where === 'page' ? (
        <button
          type="button"
          aria-expanded={shown}
          aria-label={translate('sbar.dk.show', { title: item.title, sub: item.sub })}
          onClick={() => bar.patch({ peek: shown ? null : chip.item, menu: null, answer: null })}
        >
          {item.title}
          {!chip.compact && <small> {item.sub}</small>}
        </button>
      ) : (
        <button type="button" aria-label={translate('sbar.dk.go', { title: item.title, sub: item.sub })} onClick={() => dock?.open?.(chip.item)}>
          {item.title}
          {!chip.compact && <small> {item.sub}</small>}
        </button>
      )}
      {watch?.muted && (
        <button type="button" onClick={() => dock?.unmute?.()}>
          {translate('rm.soundOn')}
        </button>
      )}
    </span>
  );
}

/** The person's own moments in the lecture being watched: a list to play from, and marks on the track. */
export function OwnMoments({ bar, user, slug, address, d }: { bar: Bar; user: string | null; slug: string; address: string; d?: number }) {
  const [marks, setMarks] = useState<PlayerMark[]>([]);
  useEffect(() => {
    let live = true;
    setMarks([]);
    if (!user) return;
    caughtList(user, slug).then(
      (list) => live && setMarks(playerMarks(list, address)),
      () => live && setMarks([]),
    );
    // An answer that arrives after the peek closed, or for another lecture, is dropped.
    return () => void (live = false);
  }, [user, slug, address]);
  const dock = bar.get().app?.dock;
  return (
    <div className="sbar-mine">
      {d ? (
        <div className="sbar-marks" aria-hidden="true">
          {marks.map((m) => (
            <span key={m.key} className="sbar-mark" style={{ left: `${(Math.min(m.t, d) / d) * 100}%` }} />
          ))}
        </div>
      ) : null}
      <h4>{translate('sbar.pk.mine')}</h4>
      {marks.length === 0 ? (
        <p>{translate('sbar.pk.none')}</p>
      ) : (
        <ul>
          {marks.map((m) => (
            <li key={m.key}>
              <b>{clock(m.t)}</b> {m.words}{' '}
              <button
                type="button"
                className="pane-btn"
                onClick={() => {
                  bar.ops.close();
                  dock?.at?.(m.t);
                }}
              >
                {translate('sbar.pk.go')}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

/** The peek of a dock item: its course, title and the one button that opens it, with what is known of it. */
export function Peek({ bar }: { bar: Bar }) {
  const s = useBar(bar);
  const dock = s.app?.dock;
  const which = s.peek as 'watch' | 'make' | 'live' | null;
  const item = which ? dock?.[which] : null;
  if (!which || !item || !dock) return null;
  const title = s.app?.courseTitle?.('slug' in item ? item.slug : item.course) ?? '';
  const act = (fn?: () => void) => () => {
    bar.ops.close();
    fn?.();
  };
  const primary =
    which === 'watch' ? 'sbar.pk.openClass' : which === 'make' ? (dock.make?.kind === 'brief' ? 'sbar.pk.openBrief' : 'sbar.pk.easel') : dock.live?.order?.length ? 'crit10.pk.open' : 'sbar.pk.openLive';
  return (
    <div className="sbar-peek" role="region" aria-label={item.title} tabIndex={-1} onKeyDown={(e) => e.key === 'Escape' && bar.ops.close()}>
      <p className="sbar-peek-course">{title}</p>
      <strong>{item.title}</strong>
      <button type="button" className="pane-btn is-primary" onClick={act(() => dock.open?.(which))}>
        {translate(primary)}
      </button>
      {which === 'make' && dock.make && (
        <>
          {dock.make.due && <p>{dock.make.due}</p>}
          <button type="button" className="pane-btn" onClick={act(dock.easel)}>
            {translate('sbar.pk.easel')}
          </button>
          {dock.make.kind === 'brief' && (
            <button type="button" className="pane-btn" onClick={act(dock.session)}>
              {translate('sbar.pk.session')}
            </button>
          )}
        </>
      )}
      {which === 'live' && dock.live && (
        <ol className="sbar-peek-order">
          <li className="sbar-peek-head">{translate(dock.live.order?.length ? 'crit10.pk.order' : 'live8.pk.today')}</li>
          {dock.live.order?.length
            ? dock.live.order.map((o) => (
                <li key={o.key} aria-current={o.state === 'now' ? 'true' : undefined}>
                  {o.name} · {translate(o.state === 'now' ? 'crit10.presenting' : o.state === 'done' ? 'crit10.done' : 'crit10.pk.you')}
                </li>
              ))
            : [{ key: 'this', title: dock.live.title, when: dock.live.when ?? '' }, ...(dock.live.others ?? [])].map((o) => (
                <li key={o.key}>
                  {o.title} · {o.when}
                </li>
              ))}
          {!dock.live.order?.length && <li className="sbar-peek-note">{translate(dock.live.charrette ? 'live8.pk.charNote' : 'sbar.pk.critNote')}</li>}
        </ol>
      )}
      {which === 'watch' && dock.watch && (
        <div className="sbar-player">
          <span>
            {clock(dock.watch.t ?? 0)}
            {dock.watch.d ? ` / ${clock(dock.watch.d)}` : ''}
          </span>
          {dock.watch.d ? (
            <input
              type="range"
              aria-label={translate('sbar.pk.where')}
              min={0}
              max={dock.watch.d}
              step={5}
              value={dock.watch.t ?? 0}
              aria-valuetext={`${clock(dock.watch.t ?? 0)} / ${clock(dock.watch.d)}`}
              onChange={(e) => dock.seek?.(Number(e.target.value))}
            />
          ) : null}
          {dock.watch.opens && !dock.watch.playing && <p>{translate('fx14.opensNote', { t: clock(dock.watch.t ?? 0) })}</p>}
          {dock.watch.muted && <p>{translate('macfix.soundOff')}</p>}
          <OwnMoments bar={bar} user={s.app?.user ?? null} slug={dock.watch.slug} address={dock.watch.address ?? ''} d={dock.watch.d} />
          {dock.watch.next && (
            <p>
              {translate('sbar.pk.next')}: {dock.watch.next.title}
            </p>
          )}
        </div>
      )}
    </div>
  );
}

/** While the bar is closed its placeholder is shortened to the field's width, measured in the field's font. */
