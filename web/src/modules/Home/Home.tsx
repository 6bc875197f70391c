// Home: the welcome screen while nobody is signed in, and the signed-in home that gathers what needs the person
// today and leads back into each course room.
import { Suspense, useEffect, useRef, useState, type ComponentProps } from 'react';
import { openUrl } from '../../frame/core/window';
import { translate } from '../../i18n/lang';
import { Loading, studioStore, useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { whenPending } from '../../frame/pending';
import { startSignIn } from '../../frame/shell';
import { ConsentWaiting } from '../../frame/askMounts';
import { SignOutCard, useSignOutAsk } from '../../frame/SignOutCard';
import { currentEnvironment } from '../../frame/environment';
import type { RoomFile } from '../../frame/roomFileRecord';
import { dayLabel, loadHome, PlanDialog, PlanPage, planService, termName } from '../../frame/desk';
import { DESK_CHANGED } from '../../frame/plan';
import { addDays, type Plan } from '../../frame/plan';
import { dayKey } from '../../frame/day';
import { OpenRoomFile, type RoomFileRead } from '../../frame/roomFile';
import { firstName, greetingKey, useSummaryReady } from './ready';
import { datedThings, firstBrief, resumeCard, splitByTerm, type DeskTerm, type HomeCourse, type WatchedLesson, type Watching } from './summary';
import { readFolded, storeFolded, useBetaMissions, type BetaMissions } from './beta';
import { useTimetableAccess, weekUnit } from '../../frame/timetableAccess';
import './home.css';
import { lazyPart, loadPart, partView, type Parts } from '../../frame/parts';

const UpdateBanner = partView('UpdateBanner');
const CalendarPage = partView('CalendarPage');
const HomeDeskStrip = partView('HomeDeskStrip');
const AskedList = partView('AskedList');
/** Something asked of the person on the desk, as the asked list hands it back. */
type AskedItem = Parameters<ComponentProps<Parts['AskedList']>['open']>[0];

const RoomFileViewer = lazyPart('RoomFileViewer');
// The noticeboard's strip and a teacher's front room come with their screen families, after the first drawing.
const NoticeStrip = lazyPart('NoticeStrip');
const HomeFrontRoom = lazyPart('HomeFrontRoom');
// What is asked of the person opens over Home: a course's studio walk, its class wall, or a look's sheet.
const WalkView = lazyPart('WalkView');
const WallView = lazyPart('WallView');
const LookSheet = lazyPart('LookSheet');
const OfficeMyWeek = lazyPart('OfficeMyWeek');
// The reel reads a room file only once one has been chosen.
const readRoomFileChosen = (file: File): Promise<RoomFileRead<RoomFile>> => loadPart('ReelModule').then((m) => m.openChosenFile(file));

/** The foot of Home: browse the courses (signed in), open a room file, the product and its version. */
function Footer({ browse = false }: { browse?: boolean }) {
  const state = useStudio((s) => s.state);
  const env = currentEnvironment(state);
  const [file, setFile] = useState<RoomFile | null>(null);
  return (
    <footer className="home-foot">
      {browse && (
        <>
          <button type="button" className="link-btn" onClick={() => go({ kind: 'library' })}>
            {translate('start.findAnother')}
          </button>
          <span aria-hidden="true"> · </span>
        </>
      )}
      <OpenRoomFile asLink read={readRoomFileChosen} onOpen={setFile} />
      <span aria-hidden="true"> · </span>
      <span>Kelm Studio {String(state?.version ?? '')}</span>
      {!browse && env && <span> · {env.name}</span>}
      {file && (
        <Suspense fallback={null}>
          <RoomFileViewer file={file} close={() => setFile(null)} />
        </Suspense>
      )}
    </footer>
  );
}

function Welcome() {
  const state = useStudio((s) => s.state);
  const env = currentEnvironment(state);
  const join = () => {
    const site = env?.tools.find((t) => t.id === 'lessons')?.start ?? '';
    if (site) void openUrl(site.replace(/\/+$/, '') + '/kelm-api/join').catch(() => { /* the core refuses only addresses the opener may not open; the join address is a web address */ });
  };
  return (
    <section className="v3 v3-page home-welcome" aria-labelledby="home-welcome-h">
      <p className="home-mark" aria-hidden="true">
        K
      </p>
      <h1 className="v3-title" id="home-welcome-h">
        {translate('start.welcome')}
      </h1>
      <p className="v3-sub">{translate('start.welcomeSub')}</p>
      <div className="home-cards">
        <article className="home-card">
          <h2>{translate('start.haveTitle')}</h2>
          <p>{translate('home.signinPitch')}</p>
          <button type="button" className="pane-btn primary" data-act="sign-in" onClick={startSignIn}>
            {translate('home.signin')}
          </button>
        </article>
        <article className="home-card">
          <h2>{translate('start.newTitle')}</h2>
          <p>{translate('start.newText')}</p>
          <button type="button" className="pane-btn" onClick={join}>
            {translate('su.get')}
          </button>
          <button type="button" className="page-back" onClick={() => go({ kind: 'library' })}>
            {translate('start.browse')}
          </button>
        </article>
      </div>
      <Footer />
    </section>
  );
}

function CourseList({ title, sub, courses }: { title: string; sub?: string; courses: HomeCourse[] }) {
  if (!courses.length) return null;
  return (
    <section className="home-courses" aria-label={title}>
      <h2>{title}</h2>
      {sub && <p className="set-note">{sub}</p>}
      <ul>
        {courses.map((c) => (
          <li key={c.slug}>
            <button type="button" className="home-course" onClick={() => go({ kind: 'room', slug: c.slug })}>
              <span>{c.title}</span>
              <small>{c.nextLesson?.title || translate('pl.open')}</small>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

/** The desk's current term, when it names one. */
function deskTerm(desk: unknown): DeskTerm | null {
  const t = desk && typeof desk === 'object' ? (desk as { term?: unknown }).term : null;
  if (!t || typeof t !== 'object') return null;
  const r = t as Record<string, unknown>;
  if (typeof r.name !== 'string' || !r.name) return null;
  return { name: r.name, key: typeof r.key === 'string' ? r.key : undefined, week: typeof r.week === 'number' ? r.week : undefined, of: typeof r.of === 'number' ? r.of : undefined };
}

function Courses({ courses, term }: { courses: HomeCourse[] | null; term: DeskTerm | null }) {
  if (courses === null) return <Loading />;
  const mine = courses.filter((c) => !c.teaching);
  if (!mine.length)
    return (
      <section className="home-first">
        <h2>{translate('hd.firstTitle')}</h2>
        <p>{translate('hd.firstNote')}</p>
        <div className="v3-btns">
          <button type="button" className="pane-btn primary" onClick={() => window.dispatchEvent(new Event('kelm-want-join'))}>
            {translate('hd.joinCode')}
          </button>
          <button type="button" className="pane-btn" onClick={() => go({ kind: 'library' })}>
            {translate('start.find')}
          </button>
        </div>
      </section>
    );
  // Without a term from the desk every course is shown in one list.
  if (!term)
    return (
      <>
        <Suspense fallback={null}>
          <NoticeStrip />
        </Suspense>
        <CourseList title={translate('hd.courses')} courses={mine} />
      </>
    );
  const { now, none } = splitByTerm(courses, term);
  const termText = [termName(term.name), term.week && term.of ? translate('home.termWeek', { week: term.week, of: term.of }) : ''].filter(Boolean).join(' · ');
  return (
    <>
      <Suspense fallback={null}>
        <NoticeStrip />
      </Suspense>
      <CourseList title={translate('h3.thisTerm')} sub={termText} courses={now} />
      <CourseList title={translate('terms.unsetFold', { n: none.length })} sub={translate('terms.unsetLearn')} courses={none} />
    </>
  );
}

/** The resume card's course, lesson and line, for the front room's "What is next". */
function useResume(courses: HomeCourse[] | null, term: DeskTerm | null): { slug: string; title: string; sub: string } | null {
  const watching = useStudio((s) => s.nowWatch) as Watching | null;
  const lesson = useStudio((s) => s.nowLesson) as WatchedLesson | null;
  if (!courses) return null;
  const r = resumeCard(courses, term, watching && typeof watching === 'object' ? watching : null, lesson && typeof lesson === 'object' ? lesson : null);
  if (!r) return null;
  const sub = r.line.key === 'fp.h.next' ? `${translate('fp.h.next', r.line.args)} · ${translate('home.doneOf', r.line.args)}` : translate(r.line.key, r.line.args);
  return { slug: r.course.slug, title: r.title, sub };
}

/** A beta tester's missions, foldable; the fold is remembered for the person. */
function BetaMissionsCard({ beta }: { beta: BetaMissions }) {
  const [folded, setFolded] = useState(readFolded);
  const done = beta.missions.filter((m) => m.done).length;
  const toggle = () => {
    storeFolded(!folded);
    setFolded(!folded);
  };
  return (
    <section className="home-card home-beta" aria-labelledby="home-beta-h" data-card="beta">
      <header className="home-beta-head">
        <h2 id="home-beta-h">{translate('beta.missions')}</h2>
        <small>
          {[beta.round ? translate('beta.round', { round: beta.round }) : '', translate('beta.doneOf', { done, n: beta.missions.length })].filter(Boolean).join(' · ')}
        </small>
        <button type="button" className="link-btn" aria-expanded={!folded} aria-controls="home-beta-list" onClick={toggle}>
          {translate(folded ? 'beta.unfold' : 'beta.fold')}
        </button>
      </header>
      {!folded && (
        <ul id="home-beta-list">
          {beta.missions.map((m) => (
            <li key={m.id} data-done={m.done ? '' : undefined}>
              <span>
                {m.done && <span className="home-beta-done">{translate('beta.isDone')} · </span>}
                <strong>{m.title}</strong>
                {m.about && <small> · {m.about}</small>}
              </span>
              {m.url && (
                <button type="button" className="pane-btn" onClick={() => window.dispatchEvent(new CustomEvent('kelm-open-lessons-at', { detail: m.url }))}>
                  {translate('beta.open')}
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

/** The row into the person's week timetable, for someone in a unit with a timetable for them. */
function MyWeekRow({ open }: { open: () => void }) {
  const unit = weekUnit(useTimetableAccess());
  if (!unit) return null;
  return (
    <button type="button" className="home-course home-week" data-row="week" onClick={open}>
      <span>{translate('fr.s.week')}</span>
      <small>{translate('home.weekOf', { unit: unit.short })}</small>
    </button>
  );
}

/** In the summary's place while it is read: its shape, saying that it is being read. */
function SummaryWait() {
  return (
    <div className="home-summary-wait" aria-busy="true" data-summary-wait="">
      <p role="status">{translate('home.summaryWait')}</p>
    </div>
  );
}

export const TOAST_MS = 7000;

/** The passing line after a quick plan was saved, with Undo while it carries the item's id. */
function PlanToast({ toast, close }: { toast: { text: string; id: string }; close: () => void }) {
  useEffect(() => {
    const t = setTimeout(close, TOAST_MS);
    return () => clearTimeout(t);
  }, [toast, close]);
  return (
    <div className="v3-band home-toast" role="status">
      <span>{toast.text}</span>
      {toast.id && (
        <button
          type="button"
          className="pane-btn"
          onClick={() => {
            close();
            planService.remove(toast.id).catch(() => { /* the plan stays on the desk, where the person can remove it again */ });
          }}
        >
          {translate('hd.undo')}
        </button>
      )}
    </div>
  );
}

/**
 * Reads the desk into the studio each time Home is shown signed in, and again while it is shown when the desk
 * changes, with the person's dated things that come with it. What the studio already holds is drawn meanwhile; a
 * failed read keeps it rather than blanking Home.
 */
function useHomeDesk(signedIn: boolean): void {
  useEffect(() => {
    if (!signedIn) return;
    let live = true;
    const read = () =>
      void loadHome().then((record) => {
        if (!live || !studioStore.get().signedIn) return;
        if (record) studioStore.set({ desk: record, deskErr: false, myThings: datedThings(record) });
        else if (studioStore.get().desk === null) studioStore.set({ deskErr: true, myThings: [] });
      });
    read();
    window.addEventListener(DESK_CHANGED, read);
    return () => {
      live = false;
      window.removeEventListener(DESK_CHANGED, read);
    };
  }, [signedIn]);
}

/** New-account applications waiting for an answer, for someone who may review them (never while viewing as another). */
function useWaitingApplications(mayReview: boolean): number {
  const [n, setN] = useState(0);
  useEffect(() => {
    if (!mayReview) return setN(0);
    let live = true;
    loadPart('OfficeUnitsModule').then(
      (m) => m.signupReview().then((r) => live && setN(m.waitingApplications(r))),
      () => live && setN(0),
    );
    return () => {
      live = false;
    };
  }, [mayReview]);
  return n;
}

type Layer = { kind: 'walk' | 'wall'; slug: string; title: string } | { kind: 'look'; owner: string; course: string; id: string };

/** What an asked item opens over Home; a look that does not name its course is opened on Live, as before. */
function layerOf(item: AskedItem): Layer | null {
  if ((item.kind === 'walk' || item.kind === 'wall') && item.course) return { kind: item.kind, slug: item.course.slug, title: item.course.title };
  const l = item.look;
  if (item.kind === 'look' && l?.owner && l.course && l.id) return { kind: 'look', owner: l.owner, course: l.course, id: l.id };
  return null;
}

/** The walk, the wall or a look's sheet over Home, each with the way back Home. */
function HomeLayer({ layer, close }: { layer: Layer; close: () => void }) {
  const back = translate('side.home');
  return (
    <div className="home-layer" data-layer={layer.kind}>
      <Suspense fallback={<p role="status">{translate('look.opening')}</p>}>
        {layer.kind === 'walk' && <WalkView course={layer.slug} courseTitle={layer.title} close={close} backLabel={back} />}
        {layer.kind === 'wall' && <WallView course={layer.slug} courseTitle={layer.title} close={close} backLabel={back} />}
        {layer.kind === 'look' && (
          <section className="v3-page" role="region" aria-label={translate('h3.lookAsked')}>
            <LookSheet kind="look" owner={layer.owner} course={layer.course} id={layer.id} close={close} backLabel={back} />
          </section>
        )}
      </Suspense>
    </div>
  );
}

function SignedIn() {
  const s = useStudio((x) => x);
  const [mode, setMode] = useState<'home' | 'cal' | 'week' | 'plan'>('home');
  const [asking, closeAsk] = useSignOutAsk();
  const beta = useBetaMissions();
  const [layer, setLayer] = useState<Layer | null>(null);
  useHomeDesk(s.signedIn);
  const applications = useWaitingApplications(s.staff && !s.viewAs);
  const openAsked = (item: AskedItem) => {
    const l = layerOf(item);
    if (l) setLayer(l);
    else go({ kind: 'place', id: 'live', open: item.key });
  };
  useEffect(() => whenPending('kelm-home-calendar', () => setMode('cal')), []);
  useEffect(() => whenPending('kelm-home-week', () => setMode('week')), []);
  // Home chosen in the sidebar while its calendar, week or plan is shown shows Home itself.
  useEffect(() => {
    const again = (e: Event) => (e as CustomEvent<{ kind?: string }>).detail?.kind === 'home' && setMode('home');
    window.addEventListener('kelm-view-again', again);
    return () => window.removeEventListener('kelm-view-again', again);
  }, []);
  const rest = s.courses !== null && (s.desk !== null || s.deskErr) && (s.inbox !== null || s.inboxErr);
  const ready = useSummaryReady(rest, s.myThings !== null);
  const name = firstName(s.myName, s.myUser);
  const key = greetingKey(new Date().getHours());
  const courses = s.courses as HomeCourse[] | null;
  const term = deskTerm(s.desk);
  const resume = useResume(courses, term);
  const brief = firstBrief(Array.isArray(s.myThings) ? s.myThings : [], dayKey(), { briefs: s.briefNames, courses: s.courseNames });
  const [planDay, setPlanDay] = useState<string | null>(null);
  const [toast, setToast] = useState<{ text: string; id: string } | null>(null);
  const closeToast = useRef(() => setToast(null)).current;
  const planSaved = (id: string, plan: Plan) => {
    setPlanDay(null);
    setToast({ text: translate('hd.added', { when: dayLabel(plan.day, plan.time, new Date()) }), id });
  };
  const back = (
    <button type="button" className="page-back" onClick={() => setMode('home')}>
      ‹ {translate('side.home')}
    </button>
  );
  return (
    <section className="v3 v3-page home" aria-labelledby="home-h">
      {asking && <SignOutCard onClose={closeAsk} />}
      {toast && <PlanToast toast={toast} close={closeToast} />}
      {mode === 'cal' && (
        <>
          <CalendarPage now={new Date()} back={() => setMode('home')} openCourse={(slug) => go({ kind: 'room', slug })} planOn={setPlanDay} openPlanPage={() => setMode('plan')} />
          {planDay && <PlanDialog draft={{ text: '', day: planDay, time: '16:00' }} close={() => setPlanDay(null)} saved={planSaved} />}
        </>
      )}
      {mode === 'week' && (
        <>
          {back}
          <Suspense fallback={null}>
            <OfficeMyWeek />
          </Suspense>
        </>
      )}
      {mode === 'plan' && (
        <PlanPage
          draft={{ text: '', day: addDays(dayKey(), 1), time: '16:00' }}
          back={() => setMode('cal')}
          saved={(id, plan) => {
            planSaved(id, plan);
            setMode('cal');
          }}
        />
      )}
      {mode === 'home' && layer && <HomeLayer layer={layer} close={() => setLayer(null)} />}
      {mode === 'home' && (
        <div hidden={!!layer}>
          <header className="v3-phead">
            <h1 className="v3-title" id="home-h" data-greeting="">
              {name ? translate(key, { name }) : translate(key + '.bare')}
            </h1>
          </header>
          {s.toolsSignedOut && (
            <div className="v3-band" role="status">
              <span>{translate('home.toolsOut')}</span>
              <button type="button" className="pane-btn" onClick={startSignIn}>
                {translate('home.signInOnce')}
              </button>
            </div>
          )}
          <UpdateBanner />
          {ready ? (
            <>
              <HomeDeskStrip signedIn />
              <Suspense fallback={<SummaryWait />}>
                <HomeFrontRoom
                  brief={brief}
                  resume={resume}
                  applications={applications}
                  onCalendar={() => setMode('cal')}
                  asked={<AskedList card open={openAsked} openLive={() => go({ kind: 'place', id: 'live' })} />}
                />
              </Suspense>
              <ConsentWaiting />
              {beta && <BetaMissionsCard beta={beta} />}
              <MyWeekRow open={() => setMode('week')} />
              <Courses courses={courses} term={term} />
            </>
          ) : (
            <SummaryWait />
          )}
          <p className="set-note">{translate('h3.offline')}</p>
          <Footer browse />
        </div>
      )}
    </section>
  );
}

export function Home() {
  const signedIn = useStudio((s) => s.signedIn);
  return signedIn ? <SignedIn /> : <Welcome />;
}
