// The teaching area's places: Today (what runs now, later today, what waits), Classes and Courses.
import { Suspense, lazy, useMemo, useState } from 'react';
import { currentLocale, translate, translateCount } from '../../i18n/lang';
import { ClassCard, EmptyLine, Loading, MoreMenu, Pills, useNav, useStudio, type MenuItem } from '../../frame/kit3';
import { OpenCard } from '../../frame/kit3/cards';
import { dayKey } from '../../frame/day';
import { go, openLessonsAt } from '../../frame/nav';
import { studioBar, useBarContext } from '../../frame/bar';
import { loadNotes } from '../../frame/teachingNotes';
import { loadPart, partView } from '../../frame/parts';
import { libraryTools, readLibrary } from '../../frame/libraryItems';

const TeachingNotesPage = partView('TeachingNotesPage');
import { timeLabel } from '../../frame/plan';
import { greeting, weekLine, whenText, type DeskThing } from './frontRoom';
import { pulse } from '../../frame/pulse';
import { courseTermKey, courseTitle, programmeKey, programmeList, programmeName, shownWeek, termList, termName, type Group, type TermCourse } from './terms';
import { allWaiting, barOffers, walkOf, critPhase, isLive, laterToday, nextDate, prepThings, quickGroups, prepThingLabel, shownCourse, teachThings, topCard, waitingOf, waitingTotal, type QuickItem, type TopCard } from './today';
import { ClassPage, DatedList, classView, courseView } from './ClassPage';
import { CoursePage, StepPage, stepView } from './CoursePage';
import { TermSetPage } from './TermSet';
import { currentLocale as displayLocale } from '../../i18n/lang';
import { NEW_STARTS, programmeFilter, semesterViews, viewLine, viewName } from './courses';
import { loadSeedCourses, loadSummary, useClock, useDesk, useLoaded, usePins, usePulse, useTaught } from './data';
import { api } from '../../frame/apiCore';

const students = (c: TermCourse) => (typeof c.students === 'number' ? c.students : Array.isArray(c.people) ? c.people.length : 0);
const isDraft = (c: TermCourse) => c.status === 'draft';
const title = courseTitle;
const openClass = (slug: string) => go(classView(slug));

function whenOf(t: DeskThing): string {
  return t.time ? timeLabel(t.time) : translate('teach4.anyTime');
}

/** The teaching week of a course's semester, from the desk's current term when it names the same one. */
function courseWeek(c: TermCourse, desk: { term?: { name?: unknown; week?: unknown; of?: unknown } | null } | null, now: Date): string | null {
  const term = desk?.term;
  if (!term || typeof term.name !== 'string' || typeof term.week !== 'number') return null;
  const today = dayKey(now);
  const terms = termList(today);
  const key = courseTermKey(c);
  if (key !== null && termName(key, terms) !== term.name) return null;
  const w = shownWeek({ name: term.name, week: term.week, of: typeof term.of === 'number' ? term.of : term.week }, today, terms);
  return translate('teach4.weekOf', { week: w.week, of: w.of });
}

function WaitingRows({ courses }: { courses: TermCourse[] }) {
  const rows = courses
    .map((c) => ({ c, w: waitingOf(pulse.waiting(c.slug)) }))
    .filter((r) => waitingTotal(r.w) > 0);
  if (!rows.length) return <EmptyLine>{translate('tch.studentsNone')}</EmptyLine>;
  return (
    <ul className="tch-waiting">
      {rows.map(({ c, w }) => (
        <li key={c.slug} data-waiting={c.slug}>
          <strong>{title(c)}</strong>
          {w.messages > 0 && <span>{translateCount('tch.nMsg', w.messages, { n: w.messages })}</span>}
          {w.handins > 0 && (
            <span>
              {translateCount('t3.nHandins', w.handins, { n: w.handins })}
              {w.masked && <small data-note="handins"> · {translate('t3.handinsNote')}</small>}
            </span>
          )}
          {w.proof > 0 && <span>{translateCount('t3.pomBriefs', w.proof, { n: w.proof })}</span>}
          {w.forum > 0 && <span>{translateCount('tch.nForum', w.forum, { n: w.forum })}</span>}
          {w.walk > 0 && (
            <span>
              {translateCount('tch.nWalk', w.walk, { n: w.walk })} <small data-note="walk">· {translate('tch.nWalkNote')}</small>
            </span>
          )}
        </li>
      ))}
    </ul>
  );
}

/** The list of everything waiting across the courses, in the list's order; each entry leads where its row does. */
function AllWaiting({ courses, onClose }: { courses: TermCourse[]; onClose: () => void }) {
  const all = allWaiting(courses.map((c) => ({ slug: c.slug, title: title(c), waiting: waitingOf(pulse.waiting(c.slug)) })));
  const word = { messages: 'tch.nMsg', handins: 't3.nHandins', proof: 't3.pomBriefs', forum: 'tch.nForum', walk: 'tch.nWalk' } as const;
  const open = (kind: (typeof all)[number]['kind'], slug: string) => {
    if (kind === 'handins') go({ kind: 'place', id: 't-reviews', course: slug });
    else if (kind === 'walk') go(classView(slug, 'live'));
    else if (kind === 'proof') go(classView(slug, 'proof'));
    else go({ kind: 'wire', slug });
  };
  return (
    <section className="tch-sec" aria-label={translate('tch.allTitle')} data-all-waiting>
      <h3>{translate('tch.allTitle')}</h3>
      <p className="tch-note">{translate('tch.allOrder')}</p>
      {all.length ? (
        <ul className="tch-waiting">
          {all.map((r) => (
            <li key={`${r.kind}/${r.slug}`}>
              <button type="button" className="page-back" onClick={() => open(r.kind, r.slug)}>
                {translateCount(word[r.kind], r.n, { n: r.n })} · {r.title}
              </button>
            </li>
          ))}
        </ul>
      ) : (
        <EmptyLine>{translate('tch.studentsNone')}</EmptyLine>
      )}
      <button type="button" className="pane-btn" onClick={onClose}>
        {translate('common.closeYes')}
      </button>
    </section>
  );
}

/** The ways into one class's key dates and people from the Classes place, for the last opened course. */
function AcrossClasses({ course }: { course: TermCourse }) {
  const slug = course.slug;
  const rows: { id: string; label: string; open: () => void }[] = [
    { id: 'dates', label: translate('t3.ct.dates'), open: () => go(classView(slug, 'dates')) },
    { id: 'teams', label: translate('tch.teams'), open: () => go(classView(slug, 'people')) },
    { id: 'codes', label: translate('tch.codes'), open: () => go(classView(slug, 'people')) },
    { id: 'teachers', label: translate('t3.whoTeaches'), open: () => go(classView(slug, 'people')) },
    { id: 'consents', label: translate('t3.consentAsks'), open: () => go({ kind: 'you', page: 'consents' }) },
    { id: 'reports', label: translate('tch.reports'), open: () => openLessonsAt(`/course/${slug}/reports/`) },
    { id: 'notes', label: translate('teach4.notes'), open: () => go({ kind: 'place', id: 't-classes', page: 'notes' }) },
  ];
  return (
    <section className="tch-sec" aria-label={translate('tch.across')} data-across={slug}>
      <h2>{translate('tch.across')}</h2>
      <p className="tch-line">{translate('tch.acrossSub', { course: title(course) })}</p>
      <ul className="tch-build">
        {rows.map((r) => (
          <li key={r.id}>
            <button type="button" className="home-course" data-across-row={r.id} onClick={r.open}>
              <span>{r.label}</span>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

/** Where an entry of Today's quick menu leads. */
function openQuick(to: QuickItem['to']): void {
  if (to.reviews) go({ kind: 'place', id: 't-reviews', course: to.course });
  else if (to.site) openLessonsAt(`/course/${to.course}/${to.site}/`);
  else go(classView(to.course, to.tab ?? (to.thing?.kind === 'crit' ? 'live' : 'dates')));
}

function QuickMenu({ things, now, courses }: { things: DeskThing[]; now: Date; courses: TermCourse[] }) {
  const groups = quickGroups(
    things,
    now,
    courses.map((c) => ({ slug: c.slug, title: title(c), live: isLive(pulse.livePulse(c.slug)?.value), waiting: waitingOf(pulse.waiting(c.slug)) })),
    (key, args) => translateCount(key, typeof args?.n === 'number' ? args.n : 2, args ?? {}),
  );
  if (!groups.length) return null;
  const items: MenuItem[] = groups.map((g) => ({ group: translate(`teach4.q.${g.id}`), items: g.items.map((i) => ({ label: i.label, action: () => openQuick(i.to), kind: 'go' as const })) }));
  return <MoreMenu label={translate('teach4.quick')} items={items} />;
}

/** Prep things of the course Today shows, from its summary. */
function PrepLine({ slug }: { slug: string }) {
  const summary = useLoaded(() => loadSummary(slug, displayLocale() || 'en'), [slug]);
  const sum = summary.value;
  if (!sum) return null;
  const things = prepThings(sum);
  if (!things.length) return <span data-prep>{translate('tch.prepNone')}</span>;
  return (
    <span data-prep>
      {translateCount('teach4.prepN', things.length, { n: things.length })}
      <ul className="tch-prep">
        {things.map((t) => (
          <li key={t.id}>
            <button type="button" className="page-back" data-prep-thing={t.id} onClick={() => go(stepView(slug, t.step))}>
              {translate(`teach4.mark.${t.mark}`)} · {prepThingLabel(t, sum, (key, n) => translateCount(key, n, { n }))}
            </button>
          </li>
        ))}
      </ul>
    </span>
  );
}

/** The rows for the unit timetable (for a teacher in a unit) and the teaching notes with their count. */
function TodayRows() {
  const notes = useLoaded(() => loadNotes((path) => api(path)), []);
  // A teacher belongs to a unit when the office knows their department.
  const units = useLoaded(() => loadPart('OfficeModelModule').then((office) => office.officeCall<{ dept?: { id?: unknown } } | null>('GET', '/me')).then((me) => !!me?.dept?.id, () => false));
  const n = notes.value ? notes.value.count : null;
  return (
    <ul className="tch-build">
      {units.value && (
        <li>
          <button type="button" className="home-course" data-row="timetable" onClick={() => go({ kind: 'place', id: 't-classes', page: 'timetable' })}>
            <span>{translate('teach4.timetable')}</span>
          </button>
        </li>
      )}
      <li>
        <button type="button" className="home-course" data-row="notes" onClick={() => go({ kind: 'place', id: 't-classes', page: 'notes' })}>
          <span>{translate('teach4.notes')}</span>
          {n !== null && <small> · {translateCount('teach4.notesN', n, { n })}</small>}
        </button>
      </li>
    </ul>
  );
}

/** What the studio bar offers on Today, as its actions (after "/"). */
function useTodayBar(top: TopCard, courses: TermCourse[], shown: TermCourse | null) {
  const pins = usePins();
  const offers = barOffers(top, pins, courses);
  const slug = shown?.slug ?? null;
  const critCourse = top?.kind === 'crit' ? top.thing.course : null;
  const walkCourse = courses.find((c) => walkOf(pins, c.slug))?.slug ?? null;
  const key = offers.join(',');
  useBarContext(
    useMemo(() => {
      const run = (o: string) => () => {
        if (o === 'inbox') go({ kind: 'wire' });
        else if (o === 'notice') studioBar.ops.write({ to: 'announce' });
        else if (o === 'crit' && critCourse) go(classView(critCourse, 'live'));
        else if (o === 'walk' && walkCourse) go(classView(walkCourse, 'live'));
        else if (slug) go(classView(slug, o === 'dates' ? 'dates' : 'live'));
      };
      const actions = key.split(',').filter(Boolean).map((o) => ({ cmd: o, label: translate(`teach4.bar.${o}`), run: run(o) }));
      return { ...(slug ? { course: slug } : {}), actions };
    }, [key, slug, critCourse, walkCourse]),
  );
}

export function TeachToday() {
  const now = useClock();
  const name = useStudio((s) => s.myName ?? s.myUser);
  const taught = useTaught();
  const desk = useDesk();
  const courses = taught.value ?? [];
  usePulse(courses.map((c) => c.slug));
  const [picked, setPicked] = useState<string | null>(null);
  const [allShown, setAllShown] = useState(false);
  const lastOpened = useNav((s) => s.openCourse);
  const things = teachThings(desk.value?.coming ?? []);
  const liveCourse = courses.find((c) => isLive(pulse.livePulse(c.slug)?.value));
  const top = topCard(things, now, liveCourse?.slug ?? null);
  const later = laterToday(things, now, top);
  const waitingFirst = desk.value !== null && !later.length && courses.some((c) => waitingTotal(waitingOf(pulse.waiting(c.slug))) > 0);
  const shown = shownCourse(courses, picked, lastOpened);
  const locale = currentLocale() || 'en-IN';
  useTodayBar(top, courses, shown);

  const waiting = (
    <section className="tch-sec" aria-label={translate('teach4.waiting')} key="waiting">
      <h2>{translate('teach4.waiting')}</h2>
      <WaitingRows courses={courses} />
      <button type="button" className="page-back" data-foot="inbox" onClick={() => go({ kind: 'wire' })}>
        {translate('teach4.openInbox')}
      </button>
    </section>
  );
  const laterSection = (
    <section className="tch-sec" aria-label={translate('teach4.later')} key="later">
      <h2>{translate('teach4.later')}</h2>
      {later.length ? (
        <ul className="tch-later">
          {later.map((t, i) => (
            <li key={t.id ?? i} data-later={t.kind}>
              <span className="tch-time">{whenOf(t)}</span> <span>{t.title}</span>
              {t.kind === 'crit' && (
                <button type="button" className="pane-btn" onClick={() => go(classView(t.course, 'live'))}>
                  {translate(critPhase(t, now) === 'upcoming' ? 'teach4.start' : 'teach4.open')}
                </button>
              )}
            </li>
          ))}
        </ul>
      ) : (
        <EmptyLine>{translate('teach4.laterNone')}</EmptyLine>
      )}
    </section>
  );

  return (
    <section className="tch" data-screen="t-today">
      <header className="tch-head">
        <h1 data-greeting>{greeting(name, now)}</h1>
        <p data-week-line>{weekLine(desk.value, now)}</p>
        <p className="tch-date">{now.toLocaleDateString(locale, { weekday: 'long', day: 'numeric', month: 'long' })}</p>
        <QuickMenu things={things} now={now} courses={courses} />
      </header>
      {top && (
        <OpenCard className="tch-top" onOpen={() => openClass(top.kind === 'live' ? top.course : top.thing.course)}>
          {top.kind === 'live' ? (
            <span data-top="live">{translate('teach4.live', { course: title(courses.find((c) => c.slug === top.course)!) })}</span>
          ) : (
            <>
              <span className="tch-eyebrow" data-top={top.kind}>
                {top.kind === 'crit' && top.phase === 'running'
                  ? translate('teach4.running')
                  : top.kind === 'crit' && top.phase === 'ended'
                    ? translate('teach4.ended')
                    : translate('teach4.nextAt', { time: whenOf(top.thing) })}
              </span>
              <span className="tch-top-t">{top.thing.title}</span>
              {top.kind === 'crit' && <span className="pane-btn">{translate(top.phase === 'upcoming' ? 'teach4.startCrit' : 'teach4.openCrit')}</span>}
            </>
          )}
        </OpenCard>
      )}
      {waitingFirst ? [waiting, laterSection] : [laterSection, waiting]}
      <section className="tch-sec" aria-label={translate('teach4.course')}>
        <h2>{translate('teach4.course')}</h2>
        {taught.value === null && !taught.failed ? (
          <Loading />
        ) : !shown ? (
          <EmptyLine>{translate('pl.teachNone')}</EmptyLine>
        ) : (
          <div className="tch-course" data-course={shown.slug}>
            <strong>{title(shown)}</strong>
            <span>{isDraft(shown) ? translate('teach4.draftSub') : translateCount('teach4.students', students(shown), { n: students(shown) })}</span>
            {courseWeek(shown, desk.value, now) && <span data-course-week>{courseWeek(shown, desk.value, now)}</span>}
            <PrepLine slug={shown.slug} />
            <MoreMenu
              label={title(shown)}
              items={[
                { label: translate('pl.open'), action: () => go(courseView(shown.slug)), kind: 'go' },
                { label: translate('tch.allTitle'), action: () => setAllShown(true), kind: 'act' },
                ...courses.filter((c) => c.slug !== shown.slug).map((c) => ({ label: translate('teach4.showCourse', { course: title(c) }), action: () => setPicked(c.slug), kind: 'act' as const })),
              ]}
            />
          </div>
        )}
        {allShown && <AllWaiting courses={courses} onClose={() => setAllShown(false)} />}
      </section>
      <TodayRows />
      <p className="tch-note">{translate('t3.neverShown')}</p>
    </section>
  );
}

function liveLine(c: TermCourse, things: DeskThing[], now: Date): string | null {
  if (isLive(pulse.livePulse(c.slug)?.value)) return translate('tch.liveNow');
  const crit = things.find((t) => t.course === c.slug && t.kind === 'crit' && t.date === dayKey(now));
  if (!crit) return null;
  const phase = critPhase(crit, now);
  return phase === 'running' ? translate('teach4.running') : phase === 'ended' ? translate('teach4.ended') : translate('tch.critAt', { time: whenOf(crit) });
}

export function TeachClasses() {
  const now = useClock();
  const taught = useTaught();
  const desk = useDesk();
  const courses = taught.value ?? [];
  usePulse(courses.map((c) => c.slug));
  const things = teachThings(desk.value?.coming ?? []);
  const coming = things.filter((t) => t.date >= dayKey(now)).slice(0, 6);
  const lastOpened = useNav((s) => s.openCourse);
  const across = shownCourse(courses, null, lastOpened);
  return (
    <section className="tch" data-screen="t-classes">
      <h1>{translate('tch.classes')}</h1>
      {taught.failed && <EmptyLine>{translate('fx.cantLoadClass')}</EmptyLine>}
      {taught.value === null && !taught.failed && <Loading />}
      {taught.value !== null && !courses.length && <EmptyLine>{translate('pl.teachNone')}</EmptyLine>}
      <div className="tch-classes">
        {courses.map((c) => {
          const people = Array.isArray(c.people) ? (c.people as { name?: unknown }[]).map((p) => String(p?.name ?? '')) : [];
          const next = nextDate(things, c.slug, now);
          const lines = [
            isDraft(c) ? translate('t3.draftClass') : translateCount('teach4.students', students(c), { n: students(c) }),
            next ? `${whenText(next.date, next.time, now)} · ${next.title}` : '',
            liveLine(c, things, now) ?? '',
          ].filter(Boolean);
          return (
            <div key={c.slug} data-class={c.slug}>
              <ClassCard name={title(c)} line={lines.join(' — ')} people={people} faces={6} onOpen={() => openClass(c.slug)} />
            </div>
          );
        })}
      </div>
      <section className="tch-sec" aria-label={translate('tch.comingUp')}>
        <h2>{translate('tch.comingUp')}</h2>
        <DatedList things={coming} now={now} empty="teach4.laterNone" />
      </section>
      {across && <AcrossClasses course={across} />}
      <p className="tch-note">{translate('tch.classNote')}</p>
    </section>
  );
}

// The course-preparation family's list of courses open to adapting, loaded when the Courses place first shows it.
const Adaptable = lazy(() => loadPart('CoursePrepModule').then((m) => ({ default: m.Adaptable })));

/** Below the teacher's courses: the Library's tools, the AI seed courses, the starts of a new course, and adapting. */
function CourseStarts() {
  const libOff = useStudio((s) => s.libOff);
  const tools = libraryTools(readLibrary(useStudio((s) => s.lib)));
  const seeds = useLoaded(loadSeedCourses).value ?? [];
  return (
    <>
      {!libOff && tools.length > 0 && (
        <section className="tch-sec" aria-label={translate('tch.libTools')} data-courses-part="library">
          <h2>{translate('tch.libTools')}</h2>
          <div className="tch-tiles">
            {tools.map((i) => (
              <OpenCard key={i.id} className="tch-tile" onOpen={() => go({ kind: 'library', item: i.id })}>
                <strong data-lib-tile={i.id}>{i.name}</strong>
              </OpenCard>
            ))}
          </div>
        </section>
      )}
      {seeds.length > 0 && (
        <section className="tch-sec" aria-label={translate('tch.seeds')} data-courses-part="seeds">
          <h2>{translate('tch.seeds')}</h2>
          <p className="tch-line">{translate('tch.seedsSub')}</p>
          <div className="tch-tiles">
            {seeds.map((c) => (
              <OpenCard key={c.slug} className="tch-tile" onOpen={() => go({ kind: 'room', slug: c.slug })}>
                <strong data-seed-tile={c.slug}>{title(c)}</strong>
              </OpenCard>
            ))}
          </div>
        </section>
      )}
      <section className="tch-sec" aria-label={translate('tch.newH')} data-courses-part="new">
        <h2>{translate('tch.newH')}</h2>
        <ul className="tch-build">
          {NEW_STARTS.map((k) => (
            <li key={k}>
              <button type="button" className="home-course" data-new-start={k} onClick={() => go({ kind: 'newcourse', from: k })}>
                <span>{translate(`tch.new.${k}`)}</span>
              </button>
            </li>
          ))}
        </ul>
      </section>
      <Suspense fallback={null}>
        <Adaptable numbered />
      </Suspense>
    </>
  );
}

export function TeachCourses() {
  const now = useClock();
  const taught = useTaught();
  const [choice, setChoice] = useState<Group | null>(null);
  const [prog, setProg] = useState<string | null>(null);
  const today = dayKey(now);
  if (taught.value === null) return taught.failed ? <EmptyLine>{translate('fx.cantLoad')}</EmptyLine> : <Loading />;
  const courses = taught.value;
  // The server's terms arrive with the course list, so the list is made after it.
  const terms = termList(today);
  if (!courses.length)
    return (
      <section className="tch" data-screen="t-courses">
        <h1>{translate('pl.courses')}</h1>
        <EmptyLine>{translate('pl.teachNone')}</EmptyLine>
        <CourseStarts />
      </section>
    );
  const views = semesterViews(courses, today, terms, choice);
  const inView = views.groups[views.chosen];
  const chosenProg = programmeFilter(inView, prog);
  const shown = chosenProg ? inView.filter((c) => programmeKey(c) === chosenProg) : inView;
  const tiles = (list: TermCourse[]) => (
    <div className="tch-tiles">
      {list.map((c) => (
        <OpenCard key={c.slug} className="tch-tile" onOpen={() => go(courseView(c.slug))}>
          <strong data-tile={c.slug}>{title(c)}</strong>
          <span>{isDraft(c) ? translate('t3.draftNotOpen') : translateCount('teach4.students', students(c), { n: students(c) })}</span>
        </OpenCard>
      ))}
    </div>
  );
  const empty = { now: 'terms.noneIn', next: 'terms.noneNext', archive: 'terms.noneArchive', unset: 'terms.noneIn' }[views.chosen];
  return (
    <section className="tch" data-screen="t-courses">
      <h1>{translate('pl.courses')}</h1>
      <Pills
        label={translate('terms.switch')}
        value={views.chosen}
        onChange={(v) => setChoice(v)}
        options={views.offered.map((v) => ({ id: v, label: `${viewName(v, today, terms)} · ${views.groups[v].length}` }))}
      />
      <Pills
        label={translate('terms.progFilter')}
        value={chosenProg ?? 'all'}
        onChange={(v) => setProg(v === 'all' ? null : v)}
        options={[{ id: 'all', label: translate('terms.allProg') }, ...programmeList(inView).map((p) => ({ id: p.key, label: `${programmeName(p.key)} · ${p.n}` }))]}
      />
      <p className="tch-line" data-view-line>
        {viewLine(views.chosen, today, terms, inView.length)}
      </p>
      {!shown.length ? (
        <EmptyLine>{translate(chosenProg ? 'terms.noneProg' : empty)}</EmptyLine>
      ) : views.chosen === 'archive' ? (
        views.archive.map((a) => (
          <section key={a.key} className="tch-sec">
            <h2>{termName(a.key, terms)}</h2>
            {tiles(a.courses.filter((c) => shown.includes(c)))}
          </section>
        ))
      ) : (
        tiles(shown)
      )}
      <CourseStarts />
    </section>
  );
}

/** The teaching place a view names. */
export function TeachPlace({ id }: { id: string }) {
  const view = useNav((s) => s.view);
  const course = typeof view.course === 'string' ? view.course : '';
  const names = useStudio((s) => s.courseNames);
  const titleOf = (slug: string) => names[slug] ?? null;
  if (id === 't-today') return <TeachToday />;
  if (id === 't-classes') {
    if (view.page === 'notes') return <TeachingNotesPage titleOf={titleOf} back={{ label: translate('tch.classes'), to: { kind: 'place', id: 't-classes' } }} />;
    if (course) return <ClassPage slug={course} tab={view.tab} />;
    return <TeachClasses />;
  }
  if (id === 't-courses') {
    if (course && view.page === 'termset') return <TermSetPage slug={course} />;
    if (course && view.page === 'step') return <StepPage slug={course} step={view.step} lesson={view.lesson} />;
    if (course) return <CoursePage slug={course} />;
    return <TeachCourses />;
  }
  return null;
}
