// The studio bar at the foot of the shell page, and inline in a lesson room and over a tool view: the dock and
// screen chips, the destination, the field and its lists, the about row, receipts, Ask answers and the outbox panel.
import './StudioBar.css';
import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { translate } from '../../i18n/lang';
import { useNav, useStore, useStudio, ErrorLine } from '../../frame/kit3';
import { api, useOnline } from '../../frame/apiCore';
import { loadCourseLists } from '../../frame/courseLists';
import { currentMode, go, openLessonsAt } from '../../frame/nav';
import { openMoment } from '../../frame/caught';
import { keepNote } from '../../frame/caught';
import { momentId } from '../../frame/moments';
import { comingFor, soonLive, useClock, useDeskRecord } from '../../frame/desk';
import { leftLecture, mergedParts, pageParts, viewCourse } from '../../frame/bar/pageContext';
import { mergeDocks } from '../../frame/bar/dock';
import { liveDock, watchDock } from './shellDock';
import { useCritLine, withCritLine } from '../CritRoom';
import { outboxItems, watchOutbox, type OutboxItem } from '../../frame/outbox';
import { studioBar } from '../../frame/bar/shellBar';
import { barViews, type InlineWhere } from '../../frame/bar/inline';
import { busyCourseSet } from '../../frame/pageHelpers';
import { CareNotice } from '../../frame/askParts/CareNotice';
import { AskConsentCard } from '../../frame/askParts/ConsentCard';
import { clock, KIND_LABEL } from '../../frame/bar/find';
import type { Chip } from '../../frame/bar/dock';
import { rowState, rowText } from './outboxRows';
import { voiceHint, voicePlatform } from '../../frame/dictation';
import { shortenToFit } from './fit';
import { playerMarks, type PlayerMark } from './player';
import { holdFocusIn } from './inert';
import type { AppContext, Bar } from '../../frame/bar/model';
import { caughtList } from '../../frame/core/caught';

function useBar(bar: Bar) {
  return useSyncExternalStore(bar.subscribe, bar.get);
}

/** The class code's course, as the server answers a join or its check. */
async function joinCourse(code: string, check: boolean): Promise<{ title: string; slug: string; already: boolean }> {
  const got = (await api('/v1/join', { method: 'POST', body: check ? { code: code.trim(), check: true } : { code: code.trim() } })) as Record<string, unknown>;
  if (!check) void loadCourseLists();
  return { title: String(got?.title ?? ''), slug: String(got?.slug ?? ''), already: got?.already === true };
}

/** The application context the shell page gives the bar on every render, with what the shown pages add. */
function useShellContext(bar: Bar): void {
  const signedIn = useStudio((s) => s.signedIn);
  const user = useStudio((s) => s.myUser);
  const names = useStudio((s) => s.courseNames);
  const view = useNav((s) => s.view);
  const where = view.kind;
  const parts = useStore(pageParts, (s) => s.parts);
  const lecture = useStore(leftLecture, (s) => s.lecture);
  const online = useOnline();
  const desk = useDeskRecord(signedIn);
  const now = useClock(30_000);
  const [mode, setMode] = useState(currentMode);
  useEffect(() => {
    const on = () => setMode(currentMode());
    window.addEventListener('kelm-mode', on);
    return () => window.removeEventListener('kelm-mode', on);
  }, []);
  // The first live crit on now or soon is followed at the dock's pace for the live chip's line.
  const coming = useMemo(() => comingFor(desk, mode === 'teach'), [desk, mode]);
  const firstLive = soonLive(coming, now)[0];
  const critLine = useCritLine(firstLive ? { course: firstLive.course, id: firstLive.id, date: firstLive.date, time: firstLive.time, kind: firstLive.kind } : null, now);
  useEffect(() => {
    const courseTitle = (slug: string) => names[slug] ?? slug;
    const page = mergedParts(parts);
    const course = page.course ?? viewCourse(view);
    const app: AppContext = {
      where,
      signedIn,
      online,
      user,
      teaching: mode === 'teach',
      courseTitle,
      teaches: () => mode === 'teach',
      join: joinCourse,
      openCourse: (slug) => go({ kind: 'course', slug }),
      openMoment,
      // A learner's "Just me" keeps a words-only note in their moments.
      keepNote: async (words, about) => {
        const r = await keepNote(user, words, about?.label ?? null, {
          id: momentId(Date.now()),
          course: course ?? '',
          courseTitle: course ? courseTitle(course) : '',
        });
        if (!r) throw new Error('signed-out');
        return r;
      },
      ...page,
      // The pages' dock items sit beside the lecture left in a room and the live item of the desk, and win over them.
      dock: mergeDocks(lecture ? watchDock(lecture, courseTitle) : null, withCritLine(liveDock(coming, now), critLine), page.dock),
      course,
    };
    bar.setApp(app);
  }, [bar, where, view, parts, lecture, signedIn, online, user, mode, names, desk, now, coming, critLine]);
}

function OutboxPanel({ bar }: { bar: Bar }) {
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

function ReceiptLine({ bar }: { bar: Bar }) {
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

function AnswerPanel({ bar }: { bar: Bar }) {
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

function Lists({ bar }: { bar: Bar }) {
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

const SLASH_KEY = 'kelm-slash';
const BLUR_CLOSE_MS = 150;

/** Whether the "/" key opens the bar anywhere on the page ("off" in `kelm-slash` switches it off). */
export function slashKeyOn(): boolean {
  try {
    return localStorage.getItem(SLASH_KEY) !== 'off';
  } catch {
    return true;
  }
}

export function setSlashKey(on: boolean): void {
  try {
    if (on) localStorage.removeItem(SLASH_KEY);
    else localStorage.setItem(SLASH_KEY, 'off');
  } catch {
    // without storage the key stays on for this page
  }
}

const TYPING = 'input, textarea, select, [contenteditable=""], [contenteditable="true"], .easel, [role="dialog"], [role="alertdialog"], [role="menu"]';

/** "/" anywhere outside a place for typing opens the bar with the action menu. */
function useSlashKey(bar: Bar): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== '/' || e.defaultPrevented || e.ctrlKey || e.metaKey || e.altKey) return;
      const field = { current: shownField() };
      if (!slashKeyOn() || !bar.get().app?.signedIn || !field.current) return;
      const target = e.target instanceof Element ? e.target : null;
      if (target?.closest(TYPING)) return;
      e.preventDefault();
      bar.patch({ finding: false, open: true, text: '/', menu: 'slash', mi: 0 });
      field.current.focus();
      field.current.setSelectionRange(1, 1);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [bar]);
}

// The fields of the bars shown, the latest last: the page's bar, or the one inline in the screen in front.
const fields: HTMLTextAreaElement[] = [];
const shownField = (): HTMLTextAreaElement | null => fields[fields.length - 1] ?? null;

function useShownField(field: { current: HTMLTextAreaElement | null }): void {
  useEffect(() => {
    const el = field.current;
    if (!el) return;
    fields.push(el);
    return () => void fields.splice(fields.lastIndexOf(el), 1);
  }, [field]);
}

/** The page bar publishes its height as --sbar-h, so the page can keep its foot clear of it. */
function useBarHeight(foot: { current: HTMLDivElement | null }, shown: boolean): void {
  useEffect(() => {
    const root = document.documentElement;
    const el = foot.current;
    if (!shown || !el || typeof ResizeObserver === 'undefined') return;
    const publish = () => root.style.setProperty('--sbar-h', `${Math.ceil(el.getBoundingClientRect().height)}px`);
    const watch = new ResizeObserver(publish);
    watch.observe(el);
    publish();
    return () => {
      watch.disconnect();
      root.style.removeProperty('--sbar-h');
    };
  }, [foot, shown]);
}

function ChipButton({ bar, chip, where }: { bar: Bar; chip: Chip; where: string }) {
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
function OwnMoments({ bar, user, slug, address, d }: { bar: Bar; user: string | null; slug: string; address: string; d?: number }) {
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
function Peek({ bar }: { bar: Bar }) {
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
function useFittedPlaceholder(field: { current: HTMLTextAreaElement | null }, text: string, closed: boolean): string {
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const el = field.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const watch = new ResizeObserver(() => setWidth(el.clientWidth));
    watch.observe(el);
    return () => watch.disconnect();
  }, [field]);
  const el = field.current;
  if (!closed || !el || width <= 0) return text;
  const ctx = measurer();
  if (!ctx) return text;
  const style = getComputedStyle(el);
  ctx.font = style.font || `${style.fontSize} ${style.fontFamily}`;
  const room = width - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
  return shortenToFit(text, (c) => ctx.measureText(c).width <= room);
}

let canvas: CanvasRenderingContext2D | null | undefined;
function measurer(): CanvasRenderingContext2D | null {
  if (canvas === undefined) {
    try {
      canvas = document.createElement('canvas').getContext('2d');
    } catch {
      canvas = null;
    }
  }
  return canvas;
}

/** The studio bar of the shell page, with the bar's companion: the live region, the "/" key and the page's
 * application context. While a screen shows the bar inline, the page's own bar steps aside. */
export function StudioBar() {
  const bar = studioBar;
  useShellContext(bar);
  const s = useBar(bar);
  const inline = useStore(barViews, (v) => v.inline);
  useSlashKey(bar);
  useEffect(() => bar.setFocusField(() => shownField()?.focus()), [bar]);
  if (!s.app?.signedIn) return null;
  return (
    <>
      {inline === 0 && <BarView bar={bar} where="page" />}
      <div className="sbar-said" aria-live="polite">
        {s.said}
      </div>
    </>
  );
}

/** The bar inline in a lesson room or over a tool view. */
function InlineStudioBar({ where }: { where: InlineWhere }) {
  const s = useBar(studioBar);
  if (!s.app?.signedIn) return null;
  return <BarView bar={studioBar} where={where} />;
}

/** A lesson room's side panel shows the answer of the bar in that room. */
function RoomAnswerPanel() {
  useBar(studioBar);
  if (!studioBar.context().room) return null;
  return (
    <div className="sbar-room-answer">
      <AnswerPanel bar={studioBar} />
    </div>
  );
}

barViews.set({ Inline: InlineStudioBar, RoomAnswer: RoomAnswerPanel });

/** The note line under the page bar: what finding does, that the person must choose, or where the words go. */
function noteLine(bar: Bar, s: ReturnType<Bar['get']>): string {
  if (s.finding) return s.open ? '' : translate('sbar.hintFind');
  const { dest, mustChoose } = bar.destinations();
  if (!dest) return '';
  if (mustChoose) return translate('fr3.note.choose');
  const sub = dest.subText ?? translate(dest.sub, dest.vars);
  return dest.id === 'me' && !dest.subText ? translate('fr3.note.local', { sub }) : sub;
}

/** The open bar's about row: what the words will be about, with a way to remove it, or the screen's offer of it. */
function AboutRow({ bar }: { bar: Bar }) {
  const s = useBar(bar);
  if (s.finding) return <p className="sbar-about">{translate('sbar.f.find')}</p>;
  const ab = bar.about();
  const now = bar.context().aboutNow;
  if (!ab && !(now && !s.sel)) return null;
  return (
    <div className="sbar-about">
      {ab && (
        <>
          <span>{translate('sbar.about')}</span>
          <span className="sbar-chip-dot" style={{ background: ab.hue }} aria-hidden="true" />
          <b>{ab.label}</b>
          <button
            type="button"
            className="page-back"
            onClick={() => {
              bar.patch({ sel: null, aboutOff: true });
              bar.focusField();
            }}
          >
            {translate('sbar.notAbout')}
          </button>
        </>
      )}
      {now && !s.sel && (
        <button type="button" className="page-back" onClick={() => now.run()}>
          {now.label}
        </button>
      )}
    </div>
  );
}

function BarView({ bar, where }: { bar: Bar; where: 'page' | InlineWhere }) {
  const s = useBar(bar);
  const field = useRef<HTMLTextAreaElement>(null);
  const foot = useRef<HTMLDivElement>(null);
  // The close after a blur waits a moment; it never outlives the bar.
  const blurTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(blurTimer.current), []);
  useShownField(field);
  useEffect(() => {
    if (s.open && field.current && document.activeElement !== field.current && !s.outbox && !s.peek) field.current.focus();
  }, [s.open, s.outbox, s.peek]);
  useBarHeight(foot, where === 'page');
  const placeholder = useFittedPlaceholder(field, bar.placeholder(), !s.open);
  const { list, dest, mustChoose } = bar.destinations();
  const name = dest ? bar.displayName(dest) : '';
  const ctx = bar.context();
  // In a room with its context the answer shows in the room's side panel.
  const answerBeside = where === 'room' && !!ctx.room;
  const ab = bar.about();

  const rowsLength = () => (s.finding ? bar.findRows().length : s.menu === 'slash' ? bar.slashRows().length : 0);
  const onKey = (e: ReactKeyboardEvent<HTMLTextAreaElement>) => {
    if ((e.key === 'ArrowDown' || e.key === 'ArrowUp') && rowsLength() > 0) {
      e.preventDefault();
      const n = rowsLength();
      bar.patch({ mi: (s.mi + (e.key === 'ArrowDown' ? 1 : n - 1)) % n });
    } else if (e.key === 'Enter' && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      if (s.menu === 'slash') {
        const row = bar.slashRows()[s.mi];
        if (row) return bar.runAction(row);
        bar.patch({ menu: null });
      }
      void bar.send();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      bar.escape();
    }
    bar.keyDown(e.key, { ctrl: e.ctrlKey, meta: e.metaKey, alt: e.altKey });
  };
  const voice = voiceHint(translate, s, voicePlatform(navigator.userAgent));
  const hint = bar.hintLine();
  const chips = s.open ? [] : bar.chips();
  const slashOn = slashKeyOn();
  const note = where === 'page' ? noteLine(bar, s) : '';
  return (
    <div
      className={where === 'page' ? 'sbar' : 'sbar is-inline'}
      data-where={where}
      data-open={s.open}
      data-finding={s.finding}
      ref={foot}
      onBlur={() => {
        clearTimeout(blurTimer.current);
        blurTimer.current = setTimeout(() => {
          const at = document.activeElement;
          if (!at?.closest('.sbar, .sbar-inspector')) bar.closeIfIdle();
        }, BLUR_CLOSE_MS);
      }}
    >
      {s.outbox && <OutboxPanel bar={bar} />}
      <div className="sbar-layers">
        {where === 'page' && <Peek bar={bar} />}
        {!answerBeside && <AnswerPanel bar={bar} />}
        <Lists bar={bar} />
        <ReceiptLine bar={bar} />
      </div>
      {s.open && <AboutRow bar={bar} />}
      <div className="sbar-foot">
        {chips.length > 0 && (
          <div className="sbar-dock" role="toolbar" aria-label={translate('sbar.dock')}>
            {chips.map((c) => (
              <ChipButton key={c.kind === 'dock' ? c.item : c.chip.key} bar={bar} chip={c} where={where} />
            ))}
          </div>
        )}
        {!s.finding && list.length > 0 && (
          <button
            type="button"
            className="sbar-to"
            aria-label={dest && !mustChoose ? translate('r2.to.label', { to: name, sub: translate(dest.sub, dest.vars) }) : translate('r2.to.choose')}
            onClick={() => bar.patch({ menu: s.menu === 'to' ? null : 'to', text: s.text === '/' ? '' : s.text })}
          >
            {translate('bp.to')} <b>{dest && !mustChoose ? name : translate('bp.choose')}</b>
          </button>
        )}
        <textarea
          ref={field}
          className="sbar-field"
          rows={1}
          value={s.text}
          placeholder={placeholder}
          aria-label={s.finding ? translate('sbar.f.find') : dest ? (ab ? translate('sbar.fieldToAbout', { to: name, about: ab.label }) : translate('sbar.fieldTo', { to: name })) : translate('sbar.label')}
          spellCheck={!s.finding}
          aria-describedby={voice ? 'sbar-voice' : undefined}
          onFocus={() => bar.openWithHint()}
          onMouseDown={() => bar.openWithHint()}
          onChange={(e) => bar.input(e.target.value, (e.nativeEvent as InputEvent).inputType ?? '')}
          onKeyDown={onKey}
        />
        {!s.text && slashOn && !s.open && (
          <kbd className="sbar-slash" title={translate('sbar.slashKey')}>
            /
          </kbd>
        )}
        {!s.finding && (
          <button
            type="button"
            className="sbar-plus"
            title={`${translate('fr3.bar.plus')} (/)`}
            onClick={() => {
              if (!s.text) bar.setText('/');
              bar.patch({ menu: 'slash', open: true });
              field.current?.focus();
            }}
          >
            /
          </button>
        )}
        {!s.finding && (
          <button
            type="button"
            className="sbar-mic"
            aria-pressed={s.listening}
            onClick={() => {
              bar.mic();
              const f = field.current;
              f?.focus();
              if (f && bar.get().listening) f.setSelectionRange(f.value.length, f.value.length);
            }}
          >
            {translate('speak.speak')}
          </button>
        )}
        {ctx.catch && !s.finding && (
          <button type="button" className="sbar-catch" title={translate('sbar.catchTitle')} onClick={() => ctx.catch?.()}>
            {translate('sbar.catchTitle')}
          </button>
        )}
        <button type="button" className="sbar-send pane-btn is-primary" disabled={!s.text.trim()} onClick={() => void bar.send()}>
          {s.finding ? translate('sbar.go') : dest && !mustChoose ? translate('sbar.sendTo', { to: name }) : translate('sbar.send')}
        </button>
      </div>
      {hint.text && (
        <p className="sbar-hint" role={hint.alert ? 'alert' : undefined}>
          {hint.text}
        </p>
      )}
      {voice && (
        <p className="sbar-hint" id="sbar-voice">
          {voice}
        </p>
      )}
      {[...busyCourseSet()].slice(0, 2).map((slug) => (
        <p key={slug} className="sbar-busy">
          {translate('fr3.run', { course: s.app?.courseTitle?.(slug) ?? slug })}
        </p>
      ))}
      {s.open && <p className="sbar-keys">{translate(s.finding ? 'sbar.hintFind' : 'sbar.hint')}</p>}
      {note && <p className="sbar-note">{note}</p>}
    </div>
  );
}
