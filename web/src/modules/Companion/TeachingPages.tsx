// A teacher's companion: a page per week of the teaching moments kept in the courses they teach, their own lines,
// Qovi's questions and talk (students' names held back from the AI), lines lifted to Growing as a teacher, and the
// pages forgotten, deleted or saved as a text file.
import { useEffect, useMemo, useRef, useState } from 'react';
import '../../frame/kit3/kit3.css';
import './Companion.css';
import { currentLanguage, currentLocale, translate } from '../../i18n/lang';
import { Page } from '../../frame/Page';
import { confirmDialog, Loading, type BackOffer, ErrorLine } from '../../frame/kit3';
import { api, useOnline, errorText } from '../../frame/apiCore';
import { askErrorWords, englishLanguageName } from '../../frame/ask';
import { AssistantNotes, LineList, LockChips, MomentItem, useAskConsent, useCourseAssistant, useLineSelection } from './askParts';
import { AnswerText } from '../../frame/askAnswer';
import { feelingsIn, type Feelings } from '../../frame/safeguards';
import { studioBar, type BarDestination } from '../../frame/bar';
import { COMPANION_ERRORS, companionClient, pagesFileName, readCompanionMoments, type CompanionMoment } from './companion';
import { saveCompanionFile } from '../../frame/exports';
import { dateFormat } from './dates';
import { emptyGrowing, liftLine, readGrowingLines, storeGrowing, takeLineOut, GROWING_KIND, type GrowingLines } from './growing';
import { createPageQueue } from './pageQueue';
import { fitPrompt } from './questions';
import {
  deleteAllTeaching,
  holdNames,
  judgeTeachReply,
  readTeachQuestions,
  teachingMoments,
  teachingNames,
  teachingText,
  teachMomentLines,
  teachQuestionsPrompt,
  teachTalkPrompt,
  teachTalkRoute,
  TEACH_KIND,
  type TeachingNames,
} from './teaching';
import { QoviCare } from './QoviCare';
import { askQovi, screened } from './WeekView';
import { fitWeekPage, newLineId, newWeekPage, pageHasContent, readWeekPage, type TalkTurn, type WeekPage } from './weekPage';
import { dayText, localDay, weekMoments, weekNameOf, weekRange, weeksOffered } from './weeks';
import { qoviItemForget, qoviItemSave, qoviItems, qoviMoments } from '../../frame/core/qovi';

export interface TeachingPagesProps {
  courses: readonly string[];
  open?: (room: string, id: string) => void;
  back?: BackOffer;
  openGrowing: (course: string) => void;
}

/** A talk turn of this visit; `held` marks the teacher's turns that were not sent, `went` what went instead. */
type Turn = TalkTurn & { held?: true; went?: string };

const FIXED = ['studio7.tq1', 'studio7.tq2', 'studio7.tq3'];
const NO_NAMES: TeachingNames = { students: [], colleagues: [], ready: false };
const lowerFirst = (s: string) => s.charAt(0).toLowerCase() + s.slice(1);
const language = () => (currentLanguage() === 'en' ? null : englishLanguageName(currentLanguage()));
const day = (at: number) => dateFormat(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short' }).format(at);

// The bar's unsent words when the screen closed, offered back to the same person when it opens again.
let leftDraft: { user: string; text: string } | null = null;

export function TeachingPages(props: TeachingPagesProps) {
  const online = useOnline();
  const taught = props.courses;
  const [loaded, setLoaded] = useState(false);
  const [user, setUser] = useState('');
  const [moments, setMoments] = useState<CompanionMoment[]>([]);
  const [pages, setPagesState] = useState<Record<string, WeekPage>>({});
  const [growing, setGrowingState] = useState<GrowingLines>(emptyGrowing());
  const [talks, setTalks] = useState<Record<string, Turn[]>>({});
  const [error, setError] = useState('');
  const [status, setStatus] = useState('');
  const [names, setNames] = useState<TeachingNames>(NO_NAMES);
  const today = dayText(localDay(new Date()));
  const current = weekNameOf(new Date(`${today}T12:00:00`));
  const [view, setView] = useState<string | 'term'>(current);
  const week = view === 'term' ? current : view;
  const [tick, setTick] = useState(false);
  const [dismissed, setDismissed] = useState<string[]>([]);
  const [shownQ, setShownQ] = useState(0);
  const [busy, setBusy] = useState<'idle' | 'asking' | 'talking'>('idle');
  const [care, setCare] = useState<Feelings | null>(null);
  const [draft, setDraft] = useState<string | null>(null);

  // Memory the async steps read: the pages and growing lines as changed so far, and which weeks this visit changed.
  const mem = useRef({ pages: {} as Record<string, WeekPage>, growing: emptyGrowing(), touched: new Set<string>(), talks: {} as Record<string, Turn[]> });
  const queue = useMemo(() => createPageQueue(), []);
  const putPages = (next: Record<string, WeekPage>) => {
    mem.current.pages = next;
    setPagesState(next);
  };
  const putGrowing = (next: GrowingLines) => {
    mem.current.growing = next;
    setGrowingState(next);
  };
  const putTalk = (w: string, turns: Turn[]) => {
    mem.current.talks = { ...mem.current.talks, [w]: turns.slice(-40) };
    setTalks(mem.current.talks);
  };
  const fail = (key: string, e: unknown) => setError(translate(key, { e: errorText(e, COMPANION_ERRORS) }));

  useEffect(() => {
    let live = true;
    (async () => {
      try {
        const m = await qoviMoments();
        if (!live) return;
        setUser(String(m?.user ?? ''));
        setMoments(readCompanionMoments(m));
        const [teach, grow] = await Promise.all([qoviItems(TEACH_KIND), qoviItems(GROWING_KIND)]);
        if (!live) return;
        const read: Record<string, WeekPage> = {};
        for (const v of Array.isArray(teach) ? teach : []) {
          const p = readWeekPage(v);
          if (p) read[p.week] = p;
        }
        for (const w of mem.current.touched) {
          if (mem.current.pages[w]) read[w] = mem.current.pages[w]!;
          else delete read[w];
        }
        putPages(read);
        if (!mem.current.touched.has('growing')) putGrowing(readGrowingLines(Array.isArray(grow) ? grow[0] : null));
      } catch (e) {
        if (!live) return;
        setMoments([]);
        fail('qovi.loadFail', e);
      } finally {
        if (live) setLoaded(true);
      }
    })();
    return () => void (live = false);
  }, []);

  // Names from every taught course's class list; not ready offline or when one list fails.
  const taughtKey = taught.join(',');
  useEffect(() => {
    setNames(NO_NAMES);
    if (!online || taught.length === 0) return;
    let live = true;
    Promise.all(taught.map((c) => api(`/v1/courses/${encodeURIComponent(c)}/people`).catch(() => null))).then((answers) => live && setNames(teachingNames(answers)));
    return () => void (live = false);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [taughtKey, online]);

  const teaching = useMemo(() => teachingMoments(moments, taught).filter((m) => m.kept), [moments, taught]);
  const contentWeeks = Object.values(pages)
    .filter(pageHasContent)
    .map((p) => p.week);
  const weeks = weeksOffered(current, teaching, contentWeeks);
  const ofWeek = useMemo(() => weekMoments(teaching, week), [teaching, week]);
  const page = pages[week] ?? newWeekPage(week);
  const talk = talks[week] ?? [];
  const assistantCourse = ofWeek[ofWeek.length - 1]?.room ?? taught[0] ?? null;
  const growingCourse = assistantCourse && taught.includes(assistantCourse) ? assistantCourse : (taught[0] ?? null);

  const weekLabel = (w: string) =>
    w === current ? translate('qovi.thisWeek') : translate('qovi.weekOf', { date: dateFormat(currentLocale(), { day: 'numeric', month: 'short' }).format(new Date(`${weekRange(w).from}T12:00:00`)) });

  const { assistant, error: assistantError } = useCourseAssistant(assistantCourse, online);
  const [askError, setAiError] = useState('');
  const aiError = askError || assistantError;
  const { gate: withConsent, card: consentCard } = useAskConsent();
  const { selected, select } = useLineSelection(page.lines);

  // The tick is for one week only.
  useEffect(() => {
    setTick(false);
    setShownQ(0);
    setCare(null);
  }, [view]);

  function saveWeek(w: string): Promise<unknown> {
    return queue.unlessForgotten(w, async () => {
      const p = mem.current.pages[w];
      if (!p) return;
      try {
        if (!pageHasContent(p)) await qoviItemForget(TEACH_KIND, w);
        else await qoviItemSave(TEACH_KIND, w, { ...fitWeekPage(p).page, key: w });
      } catch (e) {
        fail('qovi.saveFail', e);
      }
    });
  }

  function change(w: string, edit: (p: WeekPage) => WeekPage): void {
    mem.current.touched.add(w);
    putPages({ ...mem.current.pages, [w]: edit(mem.current.pages[w] ?? newWeekPage(w)) });
    void saveWeek(w);
  }

  function saveGrowing(next: GrowingLines): Promise<void> {
    mem.current.touched.add('growing');
    putGrowing(next);
    return queue.run('growing', () => storeGrowing(companionClient, mem.current.growing));
  }

  async function ask(checked = false): Promise<void> {
    if (view === 'term' || !tick || !online || !assistant || !assistantCourse || !names.ready || busy !== 'idle' || !ofWeek.length) return;
    if (!checked && !(await withConsent(() => void ask(true)))) return;
    const w = week;
    const stamp = queue.stamp(w);
    setBusy('asking');
    setAiError('');
    let sent = false;
    try {
      const s = screened(ofWeek);
      setCare(s.care);
      const fit = fitPrompt(s.moments, (rest) => teachQuestionsPrompt(rest, names, language()));
      sent = true;
      const answer = await askQovi(assistantCourse, assistant.id, fit.prompt, undefined, 'qovi-teach');
      if (queue.stamp(w) !== stamp) return;
      const at = Date.now();
      const questions = readTeachQuestions(answer, fit.moments.map((m) => m.id), at, names);
      change(w, (p) => ({ ...p, questions, aiSeenAt: at }));
      setShownQ(0);
    } catch (e) {
      if (queue.stamp(w) !== stamp) return;
      setAiError(askErrorWords(e));
      if (sent) change(w, (p) => ({ ...p, aiSeenAt: Date.now() }));
    } finally {
      setBusy('idle');
    }
  }

  // The studio bar: a line on the week's page, or talk with Qovi about teaching.
  const live = useRef({ week, view, page, tick, assistant, names, online, ofWeek, selected, growingCourse });
  live.current = { week, view, page, tick, assistant, names, online, ofWeek, selected, growingCourse };

  async function talkTo(words: string, checked = false) {
    const text = words.trim();
    if (!text) return null;
    const L = live.current;
    const w = L.view === 'term' ? current : L.week;
    if (L.view === 'term') setView(current);
    const before = mem.current.talks[w] ?? [];
    const undo = async () => {
      putTalk(w, before);
      return translate('studio7.r.talkUndone');
    };
    const held = (reply: Turn) => putTalk(w, [...before, { me: true, text, held: true }, reply]);
    const route = teachTalkRoute(text, L.names, { ticked: L.tick, assistant: !!L.assistant, online: L.online });
    if (route.kind === 'feelings') {
      held({ me: false, text: `${translate('studio7.notRightTeach')} ${translate('qovi.notSent')}`, people: true, ...(route.acute ? { acute: true as const } : {}) });
      return { t: translate('studio7.r.notSentAi'), s: translate('studio7.r.feelingsStay'), colour: 'ai', care: true, undo };
    }
    if (route.kind === 'students') {
      held({ me: false, text: translate('studio7.studentNo') });
      return { t: translate('studio7.r.notSentStudent'), s: translate('studio7.r.keepsTeaching'), colour: 'ai', undo };
    }
    if (route.kind === 'held') {
      held({ me: false, text: translate(route.reply) });
      return { t: translate('studio7.r.keptMargin'), s: translate(route.reply), colour: 'ai', undo };
    }
    if (!checked && !(await withConsent(() => void talkTo(text, true).then((r) => r && studioBar.ops.receipt(r))))) return { t: translate('studio7.r.consentFirst'), colour: 'ai' };
    // An earlier held copy of the same words goes, with the reply after it.
    const kept: Turn[] = [];
    for (let i = 0; i < before.length; i += 1) {
      if (before[i]!.me && before[i]!.held && before[i]!.text === text) {
        i += 1;
        continue;
      }
      kept.push(before[i]!);
    }
    const named = holdNames(text, L.names);
    const mine: Turn = { me: true, text, ...(named.replaced ? { went: named.text } : {}) };
    putTalk(w, [...kept, mine]);
    const stamp = queue.stamp(w);
    setBusy('talking');
    try {
      const s = screened(L.ofWeek);
      const fit = fitPrompt(s.moments, (rest) => teachTalkPrompt(rest, text, L.names, language()));
      const answer = (await askQovi(assistantCourse!, L.assistant!.id, fit.prompt, undefined, 'qovi-teach')).trim();
      if (queue.stamp(w) !== stamp) return { t: translate('studio7.r.forgotten'), colour: 'ai' };
      const j = judgeTeachReply(answer, text, L.names);
      const turn: Turn =
        j.kind === 'people'
          ? { me: false, text: translate('studio7.notRightTeach'), people: true, ...(j.acute ? { acute: true as const } : {}) }
          : j.kind === 'again'
            ? { me: false, text: translate('rg16.teachAgain') }
            : j.kind === 'answer'
              ? { me: false, text: j.text }
              : { me: false, text: translate('studio7.stayWithTeaching') };
      putTalk(w, [...(mem.current.talks[w] ?? []), turn]);
      change(w, (p) => ({ ...p, aiSeenAt: Date.now() }));
      return { t: translate('studio7.r.answered'), s: translate(named.replaced ? 'studio7.r.namesWent' : 'studio7.r.onlyYou'), colour: 'ai', undo };
    } catch (e) {
      putTalk(w, [...(mem.current.talks[w] ?? []), { me: false, text: askErrorWords(e) }]);
      return { t: translate('studio7.r.notAnswered'), s: askErrorWords(e), colour: 'ai', undo };
    } finally {
      setBusy('idle');
    }
  }

  async function lift(): Promise<void> {
    const L = live.current;
    const say = (t: string, extra: Record<string, unknown> = {}) => studioBar.ops.receipt({ t, colour: 'self', ...extra });
    const w = L.week;
    const line = L.selected ? L.page.lines.find((l) => l.id === L.selected) : undefined;
    if (!line) return say(translate('studio7.lift.none'));
    if (feelingsIn(line.text)) return say(translate('studio7.lift.feelings'));
    if (line.lifted !== null || mem.current.growing.lines.some((l) => l.id === line.id)) return say(translate('studio7.lift.already'));
    const now = Date.now();
    try {
      await saveGrowing(liftLine(mem.current.growing, line, w, now));
      change(w, (p) => ({ ...p, lines: p.lines.map((l) => (l.id === line.id ? { ...l, lifted: now } : l)) }));
      const course = L.growingCourse;
      say(translate('studio7.lift.done'), {
        s: translate('studio7.lift.doneSub'),
        ...(course ? { acts: [{ text: translate('studio7.openGrowing'), run: () => props.openGrowing(course) }] } : {}),
        undo: async () => {
          await saveGrowing(takeLineOut(mem.current.growing, line.id));
          change(w, (p) => ({ ...p, lines: p.lines.map((l) => (l.id === line.id ? { ...l, lifted: null } : l)) }));
          return translate('studio7.lift.undone');
        },
      });
    } catch (e) {
      fail('qovi.saveFail', e);
    }
  }

  async function forgetWeek(w: string): Promise<void> {
    if (!(await confirmDialog(translate('studio7.forgetWeekAsk'), translate('qovi.forgetWeek')))) return;
    queue.forget(w);
    mem.current.touched.add(w);
    const rest = { ...mem.current.pages };
    delete rest[w];
    putPages(rest);
    putTalk(w, []);
    try {
      await queue.run(w, () => qoviItemForget(TEACH_KIND, w));
      setStatus(translate('qovi.forgotWeek'));
    } catch (e) {
      fail('qovi.saveFail', e);
    }
  }

  async function deleteAll(): Promise<void> {
    if (!(await confirmDialog(translate('studio7.deleteAllAsk'), translate('studio7.deleteAll')))) return;
    queue.forgetAll();
    const inMemory = Object.keys(mem.current.pages);
    for (const w of inMemory) mem.current.touched.add(w);
    putPages({});
    mem.current.talks = {};
    setTalks({});
    await queue.idle();
    // Pages that failed to load are forgotten too: the store's own list is asked for, not only memory.
    const r = await deleteAllTeaching(companionClient, inMemory);
    setError('');
    if (r.left.length) setError(translate('studio7.deleteLeft', { weeks: r.left.join(', ') }));
    else if (r.unlisted) setError(translate('studio7.deleteUnlisted'));
    else setStatus(translate('studio7.deletedAll'));
  }

  async function saveFile(): Promise<void> {
    setStatus('');
    try {
      const text = teachingText(Object.values(mem.current.pages), translate, weekLabel, day);
      const path = await saveCompanionFile({ confirm: (t, ok) => confirmDialog(t, ok), t: translate }, pagesFileName(new Date(), 'qovi-teaching-'), text);
      if (path !== null) setStatus(translate('qovi.fileSaved', { where: path }));
    } catch (e) {
      fail('qovi.fileFail', e);
    }
  }

  const another = () => setShownQ((i) => i + 1);

  useEffect(() => {
    const me = async (words: string) => {
      const text = words.trim().slice(0, 4000);
      if (!text) return null;
      const L = live.current;
      const w = L.view === 'term' ? current : L.week;
      if (L.view === 'term') setView(current);
      const line = { id: newLineId(), text, at: Date.now(), lifted: null };
      change(w, (p) => ({ ...p, lines: [...p.lines, line].slice(-200) }));
      return {
        t: translate('studio7.r.onPage', { page: lowerFirst(weekLabel(w)) }),
        s: translate(feelingsIn(text) ? 'studio7.r.lineFeelings' : 'studio7.r.lineHere'),
        colour: 'self',
        undo: async () => {
          change(w, (p) => ({ ...p, lines: p.lines.filter((l) => l.id !== line.id) }));
          return translate('studio7.r.lineUndone');
        },
      };
    };
    const to: BarDestination[] = [
      // In teaching mode the bar turns "me" into a teaching note; the page's own line goes under an id of its own.
      { id: 'myline', audience: 'self', label: 'sbar.d.me', sub: 'studio7.d.lineTeachSub', needs: [], private: true, placeholder: 'studio7.d.lineTeachPh' } as BarDestination,
      { id: 'qovi', audience: 'ai', label: 'sbar.d.qovi', sub: 'sbar.d.qoviTeachSub', needs: [], private: true, placeholder: 'sbar.d.qoviTeachPh' } as BarDestination,
    ];
    const decl = studioBar.declare({
      to,
      toDefault: 'myline',
      placeholder: translate('studio7.d.lineTeachPh'),
      send: { myline: me, qovi: (words: string) => talkTo(words) },
      hint: (words: string, dest: BarDestination) => (dest.id === 'qovi' && holdNames(words, live.current.names).replaced ? translate('studio7.hintNames') : null),
      actions: [
        { cmd: 'lift', label: translate('studio7.a.liftTeach'), sub: translate(selected ? 'studio7.a.liftSel' : 'studio7.a.liftPick'), run: () => void lift() },
        { cmd: 'another', label: translate('studio7.a.another'), sub: translate('studio7.a.anotherSub'), run: another },
        { cmd: 'file', label: translate('qovi.saveFile'), sub: translate('qovi.fileDir'), run: () => void saveFile() },
        ...(view !== 'term' && pageHasContent(page) ? [{ cmd: 'forget', label: translate('qovi.forgetWeek'), sub: translate('studio7.a.forgetSub'), run: () => void forgetWeek(week) }] : []),
      ],
      hideThreads: ['watch', 'make', 'live'],
    });
    return () => decl.remove();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [week, view, selected, pageHasContent(page)]);

  // The bar's unsent words are kept when the screen closes and offered back to the same person.
  useEffect(() => {
    if (!user) return;
    if (leftDraft && leftDraft.user === user) setDraft(leftDraft.text);
    leftDraft = null;
    return () => {
      const text = studioBar.ops.take();
      if (text.trim()) leftDraft = { user, text };
    };
  }, [user]);

  // The question shown: the AI's for this week, else the fixed ones not dismissed in this visit.
  const questions = page.questions.length ? page.questions.map((q) => ({ id: q.id, text: q.text, refs: q.refs, ai: true })) : FIXED.filter((k) => !dismissed.includes(k)).map((k) => ({ id: k, text: translate(k), refs: [] as string[], ai: false }));
  const question = questions.length ? questions[shownQ % questions.length]! : null;
  const lifted = growing.lines.length;
  const viewLabel = view === 'term' ? translate('qovi.term') : weekLabel(week);
  const exactly = teachMomentLines(ofWeek, names).map((l) => l.replace(/<\/?data>/g, ''));

  return (
    <Page title={translate('qovi.title')} sub={[translate('side.onlyYou'), translate('studio7.yourTeaching'), lowerFirst(viewLabel)].join(' · ')} back={props.back}>
      <LockChips keys={['side.onlyYou', 'qovi.lock1', 'studio7.lockAppraisal', 'studio7.lockNames']} />
      <p className="set-note">{translate('studio7.devLine')}</p>
      <div role="group" aria-label={translate('qovi.weeks')} className="qovi-picker">
        {weeks.map((w) => (
          <button key={w} type="button" className="pane-btn" aria-pressed={view === w} onClick={() => setView(w)}>
            {weekLabel(w)}
          </button>
        ))}
        <button type="button" className="pane-btn" aria-pressed={view === 'term'} onClick={() => setView('term')}>
          {translate('qovi.term')}
        </button>
      </div>
      {error && (
        <ErrorLine className="qovi-error">
          {error}
        </ErrorLine>
      )}
      <p role="status" className="qovi-status">
        {status}
      </p>
      {draft && (
        <p className="qovi-draft">
          {translate('studio7.draftLeft', { text: draft.length > 80 ? `${draft.slice(0, 79)}…` : draft })}{' '}
          <button
            type="button"
            className="link-btn"
            onClick={() => {
              studioBar.ops.write({ text: draft });
              setDraft(null);
            }}
          >
            {translate('studio7.draftBack')}
          </button>
        </p>
      )}
      <div className="qovi-body qovi-teach">
        <div className="qovi-main">
          {!loaded ? (
            <Loading />
          ) : view === 'term' ? (
            <section className="qovi-section">
              <h2>{translate('studio7.termTitle')}</h2>
              <p className="set-note">{translate('studio7.termSub')}</p>
              {Object.values(pages).some((p) => p.lines.length) ? (
                <ul className="qovi-termlines">
                  {Object.values(pages)
                    .sort((a, b) => (a.week < b.week ? -1 : 1))
                    .flatMap((p) =>
                      p.lines.map((l) => (
                        <li key={l.id}>
                          {l.text} <small>{[weekLabel(p.week), day(l.at), ...(l.lifted !== null ? [translate('studio7.inGrowing')] : [])].join(' · ')}</small>
                        </li>
                      )),
                    )}
                </ul>
              ) : (
                <p>{translate('qovi.termNone')}</p>
              )}
              <p className="set-note">{translate('studio7.termNote')}</p>
            </section>
          ) : (
            <>
              <section className="qovi-section">
                <h2>{translate('studio7.weekTitle')}</h2>
                <p className="set-note">{translate('studio7.weekSub')}</p>
                {ofWeek.length === 0 && <p>{translate('studio7.momentsNone')}</p>}
                <ol className="qovi-moments">
                  {ofWeek.map((m, i) => (
                    <MomentItem key={m.id} m={m} head={`${i + 1} · ${day(m.at)} · ${m.courseTitle}`} open={props.open} />
                  ))}
                </ol>
              </section>
              <section className="qovi-section">
                <h2>{translate('studio7.yourWords')}</h2>
                <LineList lines={page.lines} selected={selected} onSelect={select} liftedLabel="studio7.inGrowing" care="studio7.peopleTeach" />
              </section>
              <section className="qovi-section">
                <h2>{translate('studio7.margin')}</h2>
                {question ? (
                  <div className="qovi-question">
                    <span className="chip">{translate(question.ai ? 'qovi.asks' : 'qovi.qoviAsks')}</span>
                    <p>{question.text}</p>
                    {question.refs.length > 0 && (
                      <div role="group" aria-label={translate('qovi.from')}>
                        {question.refs.flatMap((id) => {
                          const n = ofWeek.findIndex((m) => m.id === id);
                          const m = ofWeek[n];
                          return m
                            ? [
                                <button key={id} type="button" className="pane-btn" onClick={() => props.open?.(m.room, m.id)}>
                                  {n + 1} · {day(m.at)}
                                </button>,
                              ]
                            : [];
                        })}
                      </div>
                    )}
                    {questions.length > 1 && (
                      <button type="button" className="pane-btn" onClick={another}>
                        {translate('studio7.a.another')}
                      </button>
                    )}
                    <button
                      type="button"
                      className="pane-btn"
                      onClick={() => (question.ai ? change(week, (p) => ({ ...p, questions: p.questions.filter((q) => q.id !== question.id) })) : setDismissed((d) => [...d, question.id]))}
                    >
                      {translate('qovi.notUseful')}
                    </button>
                  </div>
                ) : (
                  <p>{translate('studio7.noQuestions')}</p>
                )}
                <div className="qovi-optin">
                  <h3>{translate('studio7.optinTitle')}</h3>
                  <p className="set-note">{translate(ofWeek.length ? 'studio7.optinWhat' : 'ft14.optinNoMoments')}</p>
                  {exactly.length > 0 && (
                    <details>
                      <summary>{translate('studio7.exactly')}</summary>
                      <ul>
                        {exactly.map((l, i) => (
                          <li key={i}>{l}</li>
                        ))}
                      </ul>
                    </details>
                  )}
                  <AssistantNotes assistant={assistant} online={online} error={aiError}>
                    {online && !names.ready && <p>{translate('studio7.namesNotReady')}</p>}
                  </AssistantNotes>
                  <label>
                    <input type="checkbox" checked={tick} onChange={(e) => setTick(e.target.checked)} /> {translate('qovi.yesThisWeek')}
                  </label>
                  {consentCard}
                  {ofWeek.length > 0 && (
                    <button type="button" className="pane-btn" disabled={!tick || !online || !assistant || !names.ready || busy !== 'idle'} onClick={() => void ask()}>
                      {translate(busy === 'asking' ? 'qovi.reading' : 'qovi.ask')}
                    </button>
                  )}
                  {care && (
                    <>
                      <p>{translate('qovi.leftOut')}</p>
                      <QoviCare text="studio7.peopleTeach" acute={care === 'acute'} />
                    </>
                  )}
                </div>
              </section>
              <section className="qovi-section">
                <ol className="qovi-talk" aria-live="polite">
                  {talk.map((turn, i) => (
                    <li key={i} className={turn.me ? 'qovi-me' : 'qovi-ai'}>
                      {turn.me ? (
                        <>
                          <strong>{translate('qovi.you')}</strong> {turn.text}
                          {turn.held && <small> {translate('ft14.notSentHere')}</small>}
                          {turn.went && <small> {translate('studio7.wentAs', { text: turn.went })}</small>}
                        </>
                      ) : turn.people ? (
                        <>
                          <span className="chip">{translate('qovi.pointsToPeople')}</span>
                          {turn.acute && <strong>{translate('qovi.acuteLead')}</strong>}
                          <p>{turn.text}</p>
                          <QoviCare text="studio7.peopleTeach" acute={turn.acute === true} />
                        </>
                      ) : (
                        <>
                          <span className="chip">{translate('qovi.aiQovi')}</span>
                          <AnswerText text={turn.text} site="" open={() => undefined} />
                        </>
                      )}
                    </li>
                  ))}
                </ol>
                {busy === 'talking' && <p>{translate('ask.thinking')}</p>}
                {talk.length > 0 && (
                  <div>
                    {talk.length > page.talk.length && (
                      <button type="button" className="pane-btn" onClick={() => change(week, (p) => ({ ...p, talk: talk.filter((t) => !t.held).map(({ me, text, people, acute }) => ({ me, text, ...(people ? { people } : {}), ...(acute ? { acute } : {}) })) }))}>
                        {translate('qovi.keepTalk')}
                      </button>
                    )}
                    <button
                      type="button"
                      className="pane-btn"
                      onClick={() => {
                        putTalk(week, []);
                        change(week, (p) => ({ ...p, talk: [] }));
                      }}
                    >
                      {translate('qovi.clearTalk')}
                    </button>
                    {talk.length <= page.talk.length && <p>{translate('studio7.talkKept')}</p>}
                  </div>
                )}
              </section>
            </>
          )}
        </div>
        <aside className="qovi-side" aria-label={translate('qovi.knows')}>
          <div className="qovi-box">
            <h2>{translate('qovi.knows')}</h2>
            {view === 'term' ? (
              <p>{translate('studio7.knowsTerm')}</p>
            ) : (
              <ul>
                <li>{translate(ofWeek.length ? 'studio7.knowsMoments' : 'studio7.knowsNoMoments')}</li>
                <li>{translate(page.lines.length ? 'studio7.knowsLines' : 'studio7.knowsNoLines')}</li>
                <li>
                  {page.aiSeenAt !== null
                    ? translate('studio7.knowsAi', { when: dateFormat(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short', hour: 'numeric', minute: '2-digit' }).format(page.aiSeenAt) })
                    : translate('qovi.knowsNoAi')}
                </li>
              </ul>
            )}
            {view !== 'term' && pageHasContent(page) && (
              <button type="button" className="pane-btn" onClick={() => void forgetWeek(week)}>
                {translate('qovi.forgetWeek')}
              </button>
            )}
          </div>
          <div className="qovi-box">
            <h2>{translate('qovi.never')}</h2>
            <ul>
              {[1, 2, 3, 4, 5, 6].map((n) => (
                <li key={n}>{translate(`studio7.never.n${n}`)}</li>
              ))}
            </ul>
          </div>
          <div className="qovi-box">
            <h2>{translate('studio7.liftTitle')}</h2>
            <p className="set-note">{translate('studio7.liftWhere')}</p>
            {taught[0] && (
              <button type="button" className="link-btn" onClick={() => props.openGrowing(taught[0]!)}>
                {translate('studio7.openGrowing')} ›
              </button>
            )}
            <p>{translate('studio7.liftedN', { n: lifted })}</p>
          </div>
          <QoviCare text="studio7.peopleTeach" lead="studio7.peopleLead" />
          <div className="qovi-box">
            <h2>{translate('studio7.yours')}</h2>
            <p className="set-note">{translate('studio7.yoursNote')}</p>
            <button type="button" className="pane-btn" onClick={() => void saveFile()}>
              {translate('qovi.saveFile')}
            </button>
            <button type="button" className="pane-btn" data-teach-delete-all onClick={() => void deleteAll()}>
              {translate('studio7.deleteAll')}
            </button>
            <p className="set-note">{status}</p>
          </div>
        </aside>
      </div>
    </Page>
  );
}
