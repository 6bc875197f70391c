// A class page: the course's live room, its people, key dates and proof-of-making, one tab each.
import { Suspense, useMemo, useState } from 'react';
import { studioBar, useBarContext } from '../../frame/bar';
import { translate, translateCount } from '../../i18n/lang';
import { EmptyLine, Loading, SearchField, Tabs, initials } from '../../frame/kit3';
import { dayKey } from '../../frame/day';
import { go } from '../../frame/nav';
import { whenText, type DeskThing } from './frontRoom';
import { pulse } from '../../frame/pulse';
import { CLASS_TABS, classTab, critPhase, findPeople, isLive, peopleOf, peopleSearchShown, teachThings, teamsOf, walkOf } from './today';
import { useClock, useDesk, useLastOpened, useLoaded, usePins, usePulse, useTaught, loadDetails } from './data';
import { courseTitle, type TermCourse } from './terms';
import { lazyPart } from '../../frame/parts';

import { classView } from '../../frame/classes';

export { classView };
export const courseView = (slug: string) => ({ kind: 'place' as const, id: 't-courses', page: 'course', course: slug });


function LiveTab({ course }: { course: TermCourse }) {
  const pins = usePins();
  const live = pulse.livePulse(course.slug)?.value as { charrette?: { title?: unknown } | null; activity?: { title?: unknown } | null } | undefined;
  const walk = walkOf(pins, course.slug);
  const wall = pins?.walls.find((w) => w.slug === course.slug);
  const running = isLive(live) ? String(live?.charrette?.title ?? live?.activity?.title ?? '') : '';
  return (
    <div className="tch-tab" data-tab-body="live">
      <p data-live-line>{running ? `${translate('tch.liveNow')} · ${running}` : translate('t3.nothingLive')}</p>
      <p data-walk>{walk ? translate('t3.walkLine', { n: walk.pinned, students: walk.students }) : translate('teach.noWalk')}</p>
      <p data-wall>{translateCount('t3.wallItems', wall?.items ?? 0, { n: wall?.items ?? 0 })}</p>
    </div>
  );
}

function PeopleTab({ course }: { course: TermCourse }) {
  const [words, setWords] = useState('');
  const people = peopleOf(course);
  const details = useLoaded(() => loadDetails(course.slug), [course.slug]);
  const shown = findPeople(people, words);
  return (
    <div className="tch-tab" data-tab-body="people">
      {peopleSearchShown(people.length) && <SearchField label={translate('t3.findPerson')} value={words} onChange={setWords} />}
      {!people.length ? (
        <EmptyLine>{translate('t3.noStudents')}</EmptyLine>
      ) : (
        <ul className="tch-people">
          {shown.map((p, i) => (
            <li key={`${p.name}-${i}`} data-person>
              <span className="v3-av" aria-hidden="true">
                {initials(p.name)}
              </span>
              <span>{p.name}</span>
              {p.team && <small>{p.team}</small>}
            </li>
          ))}
        </ul>
      )}
      <p className="tch-note">{translate('t3.teamsNote')}</p>
      <h3>{translate('t3.whoTeaches')}</h3>
      <p data-teachers>{details.value ? details.value.teachers.map((t) => t.name).join(', ') || translate('t3.you') : '…'}</p>
    </div>
  );
}

function DatesTab({ course }: { course: TermCourse }) {
  const now = useClock();
  const desk = useDesk();
  const mine = teachThings(desk.value?.coming ?? []).filter((t) => t.course === course.slug && t.date >= dayKey(now));
  if (desk.value === null) return desk.failed ? <EmptyLine>{translate('fx.cantLoad')}</EmptyLine> : <Loading />;
  return (
    <div className="tch-tab" data-tab-body="dates">
      <DatedList things={mine} now={now} empty="t3.noDates" />
    </div>
  );
}

/** Dated teaching things with their day and time; today's crits offer Start, or Open once running or over. */
export function DatedList({ things, now, empty }: { things: readonly DeskThing[]; now: Date; empty: string }) {
  if (!things.length) return <EmptyLine>{translate(empty)}</EmptyLine>;
  return (
    <ul className="tch-later">
      {things.map((t, i) => (
        <li key={t.id ?? i}>
          <span className="tch-time">{whenText(t.date, t.time, now)}</span> <span>{t.title}</span>
          {t.kind === 'crit' && t.date === dayKey(now) && (
            <button type="button" className="pane-btn" onClick={() => go(classView(t.course, 'live'))}>
              {translate(critPhase(t, now) === 'upcoming' ? 'teach4.start' : 'teach4.open')}
            </button>
          )}
        </li>
      ))}
    </ul>
  );
}

// The course's Diziv av Irarar panel loads with the tab.
const TeacherProof = lazyPart('TeacherProof');

export function ClassPage({ slug, tab }: { slug: string; tab: unknown }) {
  const taught = useTaught();
  usePulse([slug]);
  useLastOpened(slug);
  const chosen = classTab(tab);
  useBarContext(useMemo(() => ({ course: slug }), [slug]));
  if (taught.value === null) return taught.failed ? <EmptyLine>{translate('fx.cantLoadClass')}</EmptyLine> : <Loading />;
  const course = taught.value.find((c) => c.slug === slug);
  if (!course) return <EmptyLine>{translate('tch.notListed')}</EmptyLine>;
  const people = peopleOf(course);
  const n = typeof course.students === 'number' ? course.students : people.length;
  const teams = teamsOf(people);
  return (
    <section className="tch" data-screen="t-class" data-course={slug}>
      <header className="tch-head">
        <button type="button" className="page-back" onClick={() => go({ kind: 'place', id: 't-classes' })}>
          ‹ {translate('tch.classes')}
        </button>
        <h1>{courseTitle(course)}</h1>
        <p>
          {translateCount('teach4.students', n, { n })}
          {teams > 0 && ` · ${translateCount('t3.nTeams', teams, { n: teams })}`}
        </p>
        <div className="v3-btns">
          <button type="button" className="pane-btn primary" data-act="start-live" onClick={() => go(classView(slug, 'live'))}>
            {translate('t3.startLive')}
          </button>
          <button type="button" className="pane-btn" data-act="message-class" onClick={() => studioBar.ops.write({ to: 'announce' })}>
            {translate('t3.messageClass')}
          </button>
          <button type="button" className="page-back" onClick={() => go({ kind: 'wire', slug })}>
            {translate('t3.wireLink')}
          </button>
          <button type="button" className="page-back" onClick={() => go(courseView(slug))}>
            {translate('t3.courseLink')}
          </button>
        </div>
      </header>
      <Tabs label={translate('t3.classTabs')} value={chosen} onChange={(t) => go(classView(slug, t))} tabs={CLASS_TABS.map((id) => ({ id, label: translate(`t3.ct.${id}`) }))} />
      {chosen === 'live' && <LiveTab course={course} />}
      {chosen === 'people' && <PeopleTab course={course} />}
      {chosen === 'dates' && <DatesTab course={course} />}
      {chosen === 'proof' && (
        <div className="tch-tab" data-tab-body="proof">
          <Suspense fallback={<Loading />}>
            <TeacherProof course={slug} />
          </Suspense>
        </div>
      )}
    </section>
  );
}
