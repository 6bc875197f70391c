// Home: the welcome screen while nobody is signed in, and the signed-in home that gathers what needs the person
// today and leads back into each course room.
import { useEffect, useState } from 'react';
import { openUrl } from '../../platform';
import { translate } from '../../i18n/lang';
import { Loading, useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { whenPending } from '../../frame/pending';
import { startSignIn } from '../../frame/shell';
import { currentEnvironment, SignOutCard, useSignOutAsk } from '../App';
import { UpdateBanner } from '../updates';
import { CalendarScreen, HomeDeskStrip, PlanScreen } from '../HomeDesk';
import { NoticeStrip } from '../Places';
import { firstName, greetingKey, useSummaryReady } from './ready';

interface Course {
  slug: string;
  title: string;
  teaching?: boolean;
}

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

function Courses({ courses }: { courses: Course[] | null }) {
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
  return (
    <section className="home-courses" aria-label={translate('hd.courses')}>
      <h2>{translate('hd.courses')}</h2>
      <ul>
        {mine.map((c) => (
          <li key={c.slug}>
            <button type="button" className="home-course" onClick={() => go({ kind: 'room', slug: c.slug })}>
              {c.title}
            </button>
          </li>
        ))}
      </ul>
    </section>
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
  const courses = s.courses as Course[] | null;
  const back = (
    <button type="button" className="page-back" onClick={() => setMode('home')}>
      ‹ {translate('side.home')}
    </button>
  );
  return (
    <section className="v3 v3-page home" aria-labelledby="home-h">
      {asking && <SignOutCard onClose={closeAsk} />}
      {mode === 'cal' && (
        <>
          {back}
          <CalendarScreen />
        </>
      )}
      {mode === 'week' && (
        <>
          {back}
          <Section name="week" />
        </>
      )}
      {mode === 'plan' && (
        <>
          {back}
          <PlanScreen />
        </>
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
              <HomeDeskStrip signedIn />
              <NoticeStrip />
              <div className="v3-btns">
                <button type="button" className="pane-btn" onClick={() => setMode('plan')}>
                  {translate('fr.s.plan')}
                </button>
              </div>
              <Courses courses={courses} />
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
