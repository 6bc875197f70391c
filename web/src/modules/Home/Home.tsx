// Home: the welcome screen while nobody is signed in, and the signed-in home that gathers what needs the person
// today and leads back into each course room.
import { useEffect, useRef, useState } from 'react';
import { openUrl } from '../../platform';
import { translate } from '../../i18n/lang';
import { Loading, useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { whenPending } from '../../frame/pending';
import { startSignIn } from '../../frame/shell';
import { ConsentWaiting, currentEnvironment, SignOutCard, useSignOutAsk } from '../App';
import { UpdateBanner } from '../updates';
import { CalendarPage, dayLabel, HomeDeskStrip, PlanDialog, PlanPage, planService, termName } from '../HomeDesk';
import { addDays, type Plan } from '../../frame/plan';
import { dayKey } from '../../frame/day';
import { NoticeStrip } from '../Places';
import { HomeFrontRoom } from '../Teaching';
import { firstName, greetingKey, useSummaryReady } from './ready';
import { resumeCard, splitByTerm, type DeskTerm, type HomeCourse, type WatchedLesson, type Watching } from './summary';

/** Stands in for a section another screen draws; says which. */
function Section({ name }: { name: string }) {
  return (
    <section className="placeholder home-part" data-screen={name}>
      <h2>{translate(`fr.s.${name}`)}</h2>
      <p>{translate('fr.soon')}</p>
    </section>
  );
}

function Footer() {
  const state = useStudio((s) => s.state);
  const env = currentEnvironment(state);
  return (
    <footer className="home-foot">
      <span>Kelm Studio {String(state?.version ?? '')}</span>
      {env && <span> · {env.name}</span>}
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
        <NoticeStrip />
        <CourseList title={translate('hd.courses')} courses={mine} />
      </>
    );
  const { now, none } = splitByTerm(courses, term);
  const termText = [termName(term.name), term.week && term.of ? translate('home.termWeek', { week: term.week, of: term.of }) : ''].filter(Boolean).join(' · ');
  return (
    <>
      <NoticeStrip />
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
              <HomeFrontRoom />
              <HomeDeskStrip signedIn />
              {courses && <ResumeCard courses={courses} term={term} />}
              <ConsentWaiting />
              <div className="v3-btns">
                <button type="button" className="pane-btn" onClick={() => setMode('plan')}>
                  {translate('fr.s.plan')}
                </button>
              </div>
              <Courses courses={courses} term={term} />
            </>
          ) : (
            <div className="home-summary-wait" aria-busy="true" />
          )}
          <p className="set-note">{translate('h3.offline')}</p>
          <Footer />
        </>
      )}
    </section>
  );
}

export function Home() {
  const signedIn = useStudio((s) => s.signedIn);
  return signedIn ? <SignedIn /> : <Welcome />;
}
