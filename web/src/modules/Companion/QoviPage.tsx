// The companion screen: a page for each week, built from the moments the person kept, and the end-of-term view.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import '../../frame/kit3/kit3.css';
import './Companion.css';
import { currentLocale, translate } from '../../i18n/lang';
import { Page } from '../../frame/Page';
import { confirmDialog, Loading, navFlags, useStudio, type BackOffer, ErrorLine } from '../../frame/kit3';
import { go } from '../../frame/nav';
// The teacher's companion
import { TeachingPages } from './TeachingPages';
import { useOnline } from '../../frame/apiCore';
import { QoviCare } from './QoviCare';
import { feelingsIn } from '../../frame/safeguards';
import { studioBar, type About } from '../../frame/bar';
import { companionClient, createCompanion, type CompanionState } from './companion';
import { TermView } from './TermView';
import { LockChips, useLineSelection } from './askParts';
import { CritList, useCritOffers } from './CritOffers';
// The crit page and the design story
import { CritPageView } from './CritPage';
import { newCritPage as newCritPageOf, readCritPage } from './crit';
import { StoryView } from './StoryView';
import { newStoryPage, readStoryPage, storyRooms } from './story';
import { dateFormat } from './dates';
import type { DeskTerm } from './term';
import { newLineId, newWeekPage, pageHasContent, pageLines } from './weekPage';
import { WeekView, type WeekViewHandle } from './WeekView';
import { broughtBack, dayText, localDay, readDay, weekMoments, weekNameOf, weekRange, weeksOffered } from './weeks';
// Decision trail and AI map
import { BriefsView, type BriefsKind } from './TrailMapViews';
import { AiWeekBlock } from './AiMap';
import { inboxBriefs, weekWindow } from './briefs';

export interface QoviPageProps {
  open?: (room: string, id: string) => void;
  deskTerm?: DeskTerm | null;
  today?: string | null;
  back?: BackOffer;
  taught?: readonly string[];
}

type View = { kind: 'week'; week: string } | { kind: 'term' } | { kind: 'crits' } | { kind: 'crit'; key: string } | { kind: 'story' } | { kind: BriefsKind };

// A name that starts with capitals ("AI map") keeps them.
const lowerFirst = (s: string) => (/^\p{Lu}{2}/u.test(s) ? s : s.charAt(0).toLowerCase() + s.slice(1));

/** The companion: a teacher in teaching mode gets the teaching pages, everyone else the week pages. */
export function QoviPage(props: QoviPageProps) {
  const courses = useStudio((st) => st.courses);
  const taught = useMemo(() => props.taught ?? readCourses(courses).filter((c) => c.teaching === true && !c.seed).map((c) => c.slug), [props.taught, courses]);
  // A change of mode while the companion is open swaps its pages at once.
  const teachMode = useSyncExternalStore(onModeChange, () => navFlags.teachMode);
  if (teachMode && taught.length)
    return <TeachingPages courses={taught} open={props.open} back={props.back} openGrowing={(course) => go({ kind: 'place', id: 't-courses', page: 'step', course, step: 'growing' })} />;
  return <WeekPages {...props} taught={taught} />;
}

const onModeChange = (fn: () => void) => {
  window.addEventListener('kelm-mode', fn);
  return () => window.removeEventListener('kelm-mode', fn);
};

// The courses the person teaches, as the teaching places count them (not the sample ones).
const readCourses = (v: unknown): { slug: string; teaching?: boolean; seed?: boolean }[] =>
  (Array.isArray(v) ? v : []).filter((c): c is { slug: string } => !!c && typeof c === 'object' && typeof (c as Record<string, unknown>).slug === 'string');

function WeekPages(props: QoviPageProps) {
  const [state, setState] = useState<CompanionState | null>(null);
  const companion = useMemo(
    () => createCompanion({ core: companionClient, set: setState, confirm: (text, ok) => confirmDialog(text, ok), t: translate, taught: props.taught }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );
  const s = state ?? companion.state;
  const online = useOnline();
  const today = (props.today && readDay(props.today) ? props.today : null) ?? dayText(localDay(new Date()));
  const current = weekNameOf(new Date(`${today}T12:00:00`));
  const [view, setView] = useState<View>({ kind: 'week', week: current });
  const weekView = useRef<WeekViewHandle>(null);
  const crits = useCritOffers(s.env, s.user, today, s.crits);
  const openCrit = (key: string) => setView({ kind: 'crit', key });
  const inbox = useStudio((st) => st.inbox);
  const courseNames = useStudio((st) => st.courseNames);
  const briefs = useMemo(() => inboxBriefs(inbox, courseNames), [inbox, courseNames]);

  useEffect(() => {
    void companion.load();
    const flush = () => void companion.flush();
    window.addEventListener('kelm-before-close', flush);
    return () => {
      window.removeEventListener('kelm-before-close', flush);
      flush();
    };
  }, [companion]);

  const weekLabel = (week: string) =>
    week === current ? translate('qovi.thisWeek') : translate('qovi.weekOf', { date: dateFormat(currentLocale(), { day: 'numeric', month: 'short' }).format(new Date(`${weekRange(week).from}T12:00:00`)) });
  const kept = useMemo(() => s.moments.filter((m) => m.kept), [s.moments]);
  const contentKey = Object.values(s.pages)
    .filter(pageHasContent)
    .map((p) => p.week)
    .join(',');
  const weeks = useMemo(() => weeksOffered(current, kept, contentKey ? contentKey.split(',') : []), [current, kept, contentKey]);
  const week = view.kind === 'week' ? view.week : current;
  const ofWeek = useMemo(() => ({ moments: weekMoments(kept, week), back: broughtBack(kept, week) }), [kept, week]);
  const page = s.pages[week] ?? newWeekPage(week);
  const talk = s.talks[week] ?? [];
  const { selected, select } = useLineSelection(page.lines);

  // The studio bar: a line on this page, or talk with Qovi.
  const live = useRef({ week, view, page });
  live.current = { week, view, page };
  useEffect(() => {
    const me = async (words: string, _dest: unknown, about: About | null) => {
      const text = words.trim().slice(0, 4000);
      if (!text) return null;
      const pasted = about?.ref?.startsWith('feedback:') ? pastedFeedback(about.ref.slice('feedback:'.length), text) : null;
      if (pasted) return pasted;
      const w = live.current.view.kind === 'week' ? live.current.week : current;
      if (live.current.view.kind !== 'week') setView({ kind: 'week', week: current });
      const line = { id: newLineId(), text, at: Date.now(), lifted: null };
      companion.change(w, (p) => ({ ...p, lines: [...p.lines, line].slice(-200) }));
      return {
        t: translate('studio7.r.onPage', { page: lowerFirst(weekLabel(w)) }),
        s: translate(feelingsIn(text) ? 'studio7.r.lineFeelings' : 'studio7.r.lineHere'),
        colour: 'self',
        undo: async () => {
          companion.change(w, (p) => ({ ...p, lines: p.lines.filter((l) => l.id !== line.id) }));
          return translate('studio7.r.lineUndone');
        },
      };
    };
    const qovi = async (words: string) => {
      if (!weekView.current) return { t: translate('studio7.r.openWeek'), colour: 'ai' };
      const w = live.current.week;
      const before = companion.state.talks[w] ?? [];
      const route = await weekView.current.talk(words);
      const undo = async () => {
        companion.setTalk(w, before);
        return translate('studio7.r.talkUndone');
      };
      if (route === 'none' || route === 'busy') return null;
      if (route === 'people') return { t: translate('studio7.r.notSentAi'), s: translate('studio7.r.feelingsStay'), colour: 'ai', care: true, undo };
      if (route === 'send') return { t: translate('studio7.r.answered'), s: translate('studio7.r.onlyYou'), colour: 'ai', undo };
      return { t: translate('studio7.r.keptMargin'), s: translate('qovi.talkNeedsYes'), colour: 'ai', undo };
    };
    const liftPack = async () => {
      const sel = studioBar.get().sel as About | null;
      const line = sel?.kind === 'line' ? live.current.page.lines.find((l) => l.id === sel.ref) : undefined;
      const say = (t: string, extra: { s?: string; undo?: () => Promise<string> } = {}) => studioBar.ops.receipt({ t, colour: 'self', ...extra });
      if (!line) return say(translate('studio7.lift.none'));
      if (feelingsIn(line.text)) return say(translate('studio7.lift.feelings'));
      if (line.lifted !== null) return say(translate('studio7.lift.alreadyPack'));
      const r = await weekView.current?.lift(line.id);
      if (!r) return say(translate('studio7.r.openWeek'));
      if (r.kind === 'cannot') return say(translate('studio7.lift.cannot'), { s: r.note });
      if (r.kind === 'gone' || r.kind === 'failed') return say(translate('qovi.momentGone'));
      say(translate('studio7.lift.donePack'), {
        s: translate('studio7.lift.donePackSub', { what: r.what }),
        undo: async () => {
          await r.undo();
          return translate('studio7.lift.undonePack');
        },
      });
    };
    const hasLine = (studioBar.get().sel as About | null)?.kind === 'line';
    const actions = [
      { cmd: 'lift', label: translate('studio7.a.liftPack'), sub: translate(hasLine ? 'studio7.a.liftSel' : 'studio7.a.liftPick'), run: () => void liftPack() },
      { cmd: 'file', label: translate('qovi.saveFile'), sub: translate('qovi.fileDir'), run: () => void companion.saveFile(weekLabel) },
      ...(live.current.view.kind === 'week' && pageHasContent(live.current.page)
        ? [{ cmd: 'forget', label: translate('qovi.forgetWeek'), sub: translate('studio7.a.forgetSub'), run: () => void companion.forgetWeek(live.current.week) }]
        : []),
    ];
    const decl = studioBar.declare({
      to: ['me', 'qovi'],
      toDefault: 'me',
      placeholder: translate('studio7.d.linePh'),
      send: { me, qovi },
      actions,
      hideThreads: ['watch', 'make', 'live'],
    });
    return () => decl.remove();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [companion, current, week, view.kind, pageHasContent(page), selected]);

  const viewLabel =
    view.kind === 'term'
      ? translate('qovi.term')
      : view.kind === 'week'
        ? weekLabel(week)
        : view.kind === 'story'
          ? translate('story.title')
          : view.kind === 'trail'
            ? translate('dt13.title')
            : view.kind === 'aimap'
              ? translate('map13.title')
              : translate('qovi.crits');
  const openedCrit = view.kind === 'crit' ? (crits.offers.find((o) => o.crit.key === view.key)?.crit ?? readCritPage(s.crits[view.key])?.crit ?? null) : null;
  const rooms = storyRooms(s.moments);
  const [storyRoom, setStoryRoom] = useState<string | null>(null);
  const room = rooms.find((r) => r.room === storyRoom)?.room ?? rooms[0]?.room ?? null;

  /** Feedback written in the bar for a crit page goes onto that page, not onto the week. */
  function pastedFeedback(key: string, text: string) {
    const crit = crits.offers.find((o) => o.crit.key === key)?.crit ?? readCritPage(companion.state.crits[key])?.crit;
    if (!crit) return null;
    const old = readCritPage(companion.state.crits[key])?.feedback ?? '';
    companion.changeCrit(crit, (p) => ({ ...p, feedback: (p.feedback.trim() ? `${p.feedback}\n\n${text}` : text).slice(0, 4000) }), 0);
    studioBar.ops.unselect();
    return {
      t: translate('clean9.r.pasted'),
      s: translate('clean9.r.pastedSub'),
      colour: 'self',
      undo: async () => {
        companion.changeCrit(crit, (p) => ({ ...p, feedback: old }), 0);
        return translate('clean9.r.pastedUndone');
      },
    };
  }
  const lines = view.kind === 'week' ? pageLines(page) : [];

  return (
    <Page title={translate('qovi.title')} sub={`${translate('side.onlyYou')} · ${lowerFirst(viewLabel)}`} back={props.back}>
      <p className="qovi-lede">{translate('qovi.sub')}</p>
      <p className="set-note">{translate('studio7.devLine')}</p>
      <LockChips keys={['side.onlyYou', 'qovi.lock1', 'qovi.lock2', 'qovi.lock3']} />
      <div role="group" aria-label={translate('qovi.weeks')} className="qovi-picker">
        {weeks.map((w) => (
          <button key={w} type="button" className="pane-btn" aria-pressed={view.kind === 'week' && view.week === w} onClick={() => setView({ kind: 'week', week: w })}>
            {weekLabel(w)}
          </button>
        ))}
        <button type="button" className="pane-btn" aria-pressed={view.kind === 'term'} onClick={() => setView({ kind: 'term' })}>
          {translate('qovi.term')}
        </button>
        <button type="button" className="pane-btn" aria-pressed={view.kind === 'crits' || view.kind === 'crit'} onClick={() => setView({ kind: 'crits' })}>
          {translate('qovi.crits')}
        </button>
        <button type="button" className="pane-btn" aria-pressed={view.kind === 'story'} onClick={() => setView({ kind: 'story' })}>
          {translate('story.title')}
        </button>
        {(['trail', 'aimap'] as const).map((k) => (
          <button key={k} type="button" className="pane-btn" data-qovi-view={k} aria-pressed={view.kind === k} onClick={() => setView({ kind: k })}>
            {translate(k === 'trail' ? 'dt13.title' : 'map13.title')}
          </button>
        ))}
      </div>
      {s.error && (
        <ErrorLine className="qovi-error">
          {translate(s.error.key, { e: s.error.e })}{' '}
          <button
            type="button"
            className="link-btn"
            onClick={() => {
              companion.clearError();
              void companion.load();
            }}
          >
            {translate('fx.tryAgain')}
          </button>
        </ErrorLine>
      )}
      <p role="status" className="qovi-status">
        {s.status}
      </p>
      <div className="qovi-body">
        <div className="qovi-main">
          {view.kind === 'week' && view.week === current && <CritList offers={crits.offers} open={openCrit} dismiss={crits.dismiss} />}
          {!s.loaded ? (
            <Loading />
          ) : view.kind === 'trail' || view.kind === 'aimap' ? (
            <BriefsView kind={view.kind} briefs={briefs} user={s.user} />
          ) : view.kind === 'crits' ? (
            <CritList all offers={crits.offers} open={openCrit} dismiss={crits.dismiss} />
          ) : view.kind === 'crit' ? (
            openedCrit ? (
              <>
                <button type="button" className="link-btn" onClick={() => setView({ kind: 'crits' })}>
                  {translate('qovi.crits')}
                </button>
                <CritPageView
                  key={openedCrit.key}
                  page={readCritPage(s.crits[openedCrit.key]) ?? newCritPageOf(openedCrit)}
                  moments={s.moments}
                  user={s.user}
                  online={online}
                  change={(edit, now) => companion.changeCrit(openedCrit, edit, now ? 0 : undefined)}
                  stamp={() => companion.stamp(`crit:${openedCrit.key}`)}
                  open={props.open}
                  forget={() => void companion.forgetItem('crit', openedCrit.key)}
                  today={today}
                />
              </>
            ) : (
              <CritList all offers={crits.offers} open={openCrit} dismiss={crits.dismiss} />
            )
          ) : view.kind === 'story' ? (
            room ? (
              <StoryView
                key={room}
                room={room}
                rooms={rooms}
                choose={setStoryRoom}
                moments={s.moments}
                user={s.user}
                page={readStoryPage(s.stories[room]) ?? newStoryPage(room)}
                change={(edit) => companion.changeStory(room, edit)}
                open={props.open}
                forget={() => void companion.forgetItem('story', room)}
                saveFile={(html, r) => companion.saveStoryFile(html, r)}
                status=""
              />
            ) : (
              <section className="qovi-section">
                <h2>{translate('story.title')}</h2>
                <p>{translate('story.none')}</p>
              </section>
            )
          ) : view.kind === 'term' ? (
            <TermView pages={s.pages} moments={s.moments} env={s.env} user={s.user} desk={props.deskTerm ?? null} today={today} online={online} weekLabel={weekLabel} />
          ) : (
            <WeekView
              key={week}
              handle={weekView}
              week={week}
              page={page}
              moments={ofWeek.moments}
              back={ofWeek.back}
              user={s.user}
              online={online}
              change={(edit, delay) => companion.change(week, edit, delay)}
              talk={talk}
              setTalk={(t) => companion.setTalk(week, t)}
              stamp={() => companion.stamp(week)}
              open={props.open}
              reload={() => void companion.load()}
              setStatus={(st) => companion.setStatus(st)}
              selected={selected}
              onSelectLine={select}
            />
          )}
          {s.loaded && view.kind === 'week' && <AiWeekBlock key={`ai-${week}`} briefs={briefs} {...weekWindow(weekRange(week).from)} openMap={() => setView({ kind: 'aimap' })} />}
        </div>
        <aside className="qovi-side" aria-label={translate('qovi.knows')}>
          <div className="qovi-box">
            <h2>{translate('qovi.knows')}</h2>
            {view.kind === 'term' ? (
              <p>{translate('qovi.knowsTerm')}</p>
            ) : view.kind === 'story' ? (
              <p>{translate('story.knows')}</p>
            ) : view.kind !== 'week' ? (
              <p>{translate('crit.knows')}</p>
            ) : (
              <ul>
                <li>{translate(ofWeek.moments.length ? 'qovi.knowsMoments' : 'qovi.knowsNoMoments')}</li>
                <li>{translate(lines.length ? 'qovi.knowsAnswers' : 'qovi.knowsNoAnswers')}</li>
                <li>
                  {page.aiSeenAt !== null
                    ? translate('qovi.knowsAi', { when: dateFormat(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short', hour: 'numeric', minute: '2-digit' }).format(page.aiSeenAt) })
                    : translate('qovi.knowsNoAi')}
                </li>
                {page.talk.length > 0 && <li>{translate('qovi.knowsTalk')}</li>}
                {talk.length > page.talk.length && <li>{translate('qovi.knowsTalkUnkept')}</li>}
              </ul>
            )}
            {view.kind === 'week' && pageHasContent(page) && (
              <button type="button" className="pane-btn" onClick={() => void companion.forgetWeek(week)}>
                {translate('qovi.forgetWeek')}
              </button>
            )}
          </div>
          <div className="qovi-box">
            <h2>{translate('qovi.never')}</h2>
            <ul>
              {[1, 2, 3, 4, 5].map((n) => (
                <li key={n}>{translate(`qovi.never.n${n}`)}</li>
              ))}
            </ul>
          </div>
          <QoviCare />
          <div className="qovi-box">
            <h2>{translate('qovi.yours')}</h2>
            <p className="set-note">{translate('qovi.yoursNote')}</p>
            <button type="button" className="pane-btn" onClick={() => void companion.saveFile(weekLabel)}>
              {translate('qovi.saveFile')}
            </button>
            <button type="button" className="pane-btn" onClick={() => void companion.deleteAll()}>
              {translate('qovi.deleteAll')}
            </button>
          </div>
        </aside>
      </div>
    </Page>
  );
}
