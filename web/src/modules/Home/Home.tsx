// Home: the welcome screen while nobody is signed in, and the signed-in home that gathers what needs the person
// today and leads back into each course room.
import { Suspense, useEffect, useRef, useState } from 'react';
import { openUrl } from '../../frame/core/window';
import { translate } from '../../i18n/lang';
import { Loading, useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { whenPending } from '../../frame/pending';
import { startSignIn } from '../../frame/shell';
import { ConsentWaiting } from '../../frame/askMounts';
import { SignOutCard, useSignOutAsk } from '../../frame/SignOutCard';
import { currentEnvironment } from '../../frame/environment';
import type { RoomFile } from '../../frame/roomFileRecord';
import { dayLabel, PlanDialog, PlanPage, planService, termName } from '../../frame/desk';
import { addDays, type Plan } from '../../frame/plan';
import { dayKey } from '../../frame/day';
import { OpenRoomFile, type RoomFileRead } from '../../frame/roomFile';
import { firstName, greetingKey, useSummaryReady } from './ready';
import { resumeCard, splitByTerm, type DeskTerm, type HomeCourse, type WatchedLesson, type Watching } from './summary';
import { readFolded, storeFolded, useBetaMissions, type BetaMissions } from './beta';
import { useTimetableAccess, weekUnit } from '../../frame/timetableAccess';
import './home.css';
import { lazyPart, loadPart, partView } from '../../frame/parts';

const UpdateBanner = partView('UpdateBanner');
const CalendarPage = partView('CalendarPage');
const HomeDeskStrip = partView('HomeDeskStrip');

const RoomFileViewer = lazyPart('RoomFileViewer');
// The noticeboard's strip and a teacher's front room come with their screen families, after the first drawing.
const NoticeStrip = lazyPart('NoticeStrip');
const HomeFrontRoom = lazyPart('HomeFrontRoom');
// The reel reads a room file only once one has been chosen.
const readRoomFileChosen = (file: File): Promise<RoomFileRead<RoomFile>> => loadPart('ReelModule').then((m) => m.openChosenFile(file));

/** Stands in for a section another screen draws; says which. */
function Section({ name }: { name: string }) {
  return (
    <section className="placeholder home-part" data-screen={name}>
      <h2>{translate(`fr.s.${name}`)}</h2>
      <p>{translate('fr.soon')}</p>
    </section>
  );
}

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
    if (site) void openUrl(site.replace(/\/+$/, '') + '/kelm-api/join').catch(() => {});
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

function ResumeCard({ courses, term }: { courses: HomeCourse[]; term: DeskTerm | null }) {
  const watching = useStudio((s) => s.nowWatch) as Watching | null;
  const lesson = useStudio((s) => s.nowLesson) as WatchedLesson | null;
  const r = resumeCard(courses, term, watching && typeof watching === 'object' ? watching : null, lesson && typeof lesson === 'object' ? lesson : null);
  if (!r) return null;
  const line =
    r.line.key === 'fp.h.next'
      ? `${translate('fp.h.next', r.line.args)} · ${translate('home.doneOf', r.line.args)}`
      : translate(r.line.key, r.line.args);
  return (
    <article className="home-card home-resume" data-card="resume">
      <button type="button" className="home-course" onClick={() => go({ kind: 'room', slug: r.course.slug })}>
        <strong>{r.title}</strong>
        <small>{line}</small>
      </button>
    </article>
  );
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
            planService.remove(toast.id).catch(() => {});
          }}
        >
          {translate('hd.undo')}
        </button>
      )}
    </div>
  );
}

function SignedIn() {
  const s = useStudio((x) => x);
  const [mode, setMode] = useState<'home' | 'cal' | 'week' | 'plan'>('home');
  const [asking, closeAsk] = useSignOutAsk();
  const beta = useBetaMissions();
  useEffect(() => whenPending('kelm-home-calendar', () => setMode('cal')), []);
  useEffect(() => whenPending('kelm-home-week', () => setMode('week')), []);
  const rest = s.courses !== null && (s.desk !== null || s.deskErr) && (s.inbox !== null || s.inboxErr);
  const ready = useSummaryReady(rest, s.myThings !== null);
  const name = firstName(s.myName, s.myUser);
  const key = greetingKey(new Date().getHours());
  const courses = s.courses as HomeCourse[] | null;
  const term = deskTerm(s.desk);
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
          <Section name="week" />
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
      {mode === 'home' && (
        <>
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
              <Suspense fallback={null}>
                <HomeFrontRoom />
              </Suspense>
              <HomeDeskStrip signedIn />
              {courses && <ResumeCard courses={courses} term={term} />}
              <ConsentWaiting />
              <div className="v3-btns">
                <button type="button" className="pane-btn" onClick={() => setMode('plan')}>
                  {translate('fr.s.plan')}
                </button>
              </div>
              {beta && <BetaMissionsCard beta={beta} />}
              <MyWeekRow open={() => setMode('week')} />
              <Courses courses={courses} term={term} />
            </>
          ) : (
            <div className="home-summary-wait" aria-busy="true" />
          )}
          <p className="set-note">{translate('h3.offline')}</p>
          <Footer browse />
        </>
      )}
    </section>
  );
}

export function Home() {
  const signedIn = useStudio((s) => s.signedIn);
  return signedIn ? <SignedIn /> : <Welcome />;
}
