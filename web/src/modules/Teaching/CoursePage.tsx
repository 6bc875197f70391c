// One course of the Courses place: how ready it is, the steps of building it, what is around it, and its step pages
// (the course-preparation screens, with the lessons tab drawn here).
import { Suspense, lazy, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { translate } from '../../i18n/lang';
import { currentLocale } from '../../i18n/lang';
import { EmptyLine, Loading, MoreMenu, Tabs, useStudio, type MenuItem } from '../../frame/kit3';
import { api } from '../../frame/apiCore';
import { DESIGN_QUESTION, DESIGN_SUGGEST } from '../../frame/pageHelpers';
import { pulse } from '../../frame/pulse';
import { dayKey } from '../../frame/day';
import { go, openLessonsAt } from '../../frame/nav';
import { studioBar, useBarContext } from '../../frame/bar';
import { lessonSections, lessonTextState, mentionsOutcomes, namedLesson, readySteps, stepStates } from './courses';
import { courseTermKey, courseTitle, programmeKey, programmeName, shownWeek, termList, termName } from './terms';
import { STEPS, stepOf, type StepId } from './today';
import { loadDetails, loadLessons, loadSummary, useClock, useDesk, useLastOpened, useLoaded, useTaught } from './data';
import { classView, courseView } from './ClassPage';
import { lazyPart, loadPart } from '../../frame/parts';

export const stepView = (slug: string, step: StepId, lesson?: string) => ({ kind: 'place' as const, id: 't-courses', page: 'step', course: slug, step, ...(lesson ? { lesson } : {}) });
const termsetView = (slug: string) => ({ kind: 'place' as const, id: 't-courses', page: 'termset', course: slug });

// The AI map of the course design lives with the companion's screens, loaded when a course page first shows it.
const AiCourseDesignMap = lazyPart('AiCourseDesignMap');
// The students' shared decision trails, brief by brief
const TrailBriefLinks = lazyPart('TrailBriefLinks');

/** The course page's menu: who teaches, the course project, key dates, teams and class code. */
export function courseMenu(slug: string): MenuItem[] {
  return [
    { label: translate('t3.whoTeaches'), action: () => go(classView(slug, 'people')), kind: 'go' },
    { label: translate('tch.m.project'), action: () => go(stepView(slug, 'prepare')), kind: 'go' },
    { label: translate('t3.ct.dates'), action: () => go(classView(slug, 'dates')), kind: 'go' },
    { label: translate('tch.teams'), action: () => go(classView(slug, 'people')), kind: 'go' },
    { label: translate('tch.m.code'), action: () => go(classView(slug, 'people')), kind: 'go' },
  ];
}

/** A course's proof-of-making state as the course page names it: on with its number of outcomes, or off. */
function readPom(answer: unknown): { on: boolean; outcomes: number } {
  const a = answer && typeof answer === 'object' ? (answer as { on?: unknown; outcomes?: unknown }) : {};
  const outcomes = Array.isArray(a.outcomes) ? a.outcomes.length : typeof a.outcomes === 'number' ? a.outcomes : 0;
  return { on: a.on === true, outcomes };
}

const forumUrl = (slug: string): string | null => {
  const w = pulse.waiting(slug) as { forum?: { url?: unknown } } | null | undefined;
  return typeof w?.forum?.url === 'string' && w.forum.url ? w.forum.url : null;
};

/** The Moodle import's report of a course, read when the teacher asks for it. */
function MoodleReport({ slug }: { slug: string }) {
  const [state, setState] = useState<'closed' | 'loading' | { report: string }>('closed');
  if (state === 'closed')
    return (
      <button
        type="button"
        className="home-course"
        data-row="moodle"
        onClick={() => {
          setState('loading');
          api<{ report?: unknown }>(`/v1/courses/${encodeURIComponent(slug)}/moodle-report`).then(
            (a) => setState({ report: typeof a?.report === 'string' ? a.report : '' }),
            () => setState({ report: '' }),
          );
        }}
      >
        <span>{translate('tch.moodleReport')}</span>
      </button>
    );
  if (state === 'loading') return <p className="tch-note">{translate('rg16.moodleReportLoading')}</p>;
  return state.report ? <pre className="tch-report" data-moodle-report>{state.report}</pre> : <p className="tch-note">{translate('rg16.moodleReportNone')}</p>;
}

const BUILD: readonly Exclude<StepId, 'growing'>[] = ['prepare', 'design', 'lessons', 'review', 'audio', 'papers', 'page'];

function useCourse(slug: string) {
  const taught = useTaught();
  const course = taught.value?.find((c) => c.slug === slug) ?? null;
  return { taught, course };
}

export function CoursePage({ slug }: { slug: string }) {
  const now = useClock();
  const { taught, course } = useCourse(slug);
  const desk = useDesk();
  const lang = currentLocale() || 'en';
  const summary = useLoaded(() => loadSummary(slug, lang), [slug, lang]);
  const details = useLoaded(() => loadDetails(slug), [slug]);
  const pom = useLoaded(() => api(`/v1/courses/${encodeURIComponent(slug)}/proof`).then(readPom), [slug]);
  const libOff = useStudio((st) => st.libOff);
  useLastOpened(slug);
  if (taught.value === null) return taught.failed ? <EmptyLine>{translate('fx.cantLoad')}</EmptyLine> : <Loading />;
  if (!course) return <EmptyLine>{translate('tch.notListed')}</EmptyLine>;
  const today = dayKey(now);
  const terms = termList(today);
  const draft = course.status === 'draft';
  const key = courseTermKey(course);
  const sem = termName(key, terms);
  const prog = programmeName(programmeKey(course));
  const s = summary.value ?? {};
  const students = typeof s.page?.students === 'number' ? s.page.students : typeof course.students === 'number' ? course.students : 0;
  const deskTerm = desk.value?.term;
  const week =
    deskTerm && typeof deskTerm.name === 'string' && typeof deskTerm.week === 'number' && (key === null || termName(key, terms) === deskTerm.name)
      ? shownWeek({ name: deskTerm.name, week: deskTerm.week, of: typeof deskTerm.of === 'number' ? deskTerm.of : deskTerm.week }, today, terms)
      : null;
  const meta = [
    translate('pl.teaching'),
    translate('t3.youTeachThis'),
    ...(draft ? [translate('t3.draftMeta'), sem, prog] : [sem, prog, translate('teach4.students', { n: students })]),
    ...(week ? [translate('teach4.weekOf', { week: week.week, of: week.of })] : []),
  ];
  const ready = readySteps(s);
  const states = summary.value ? stepStates(s) : null;
  return (
    <section className="tch" data-screen="t-course" data-course={slug}>
      <header className="tch-head">
        <button type="button" className="page-back" onClick={() => go({ kind: 'place', id: 't-courses' })}>
          ‹ {translate('pl.courses')}
        </button>
        <h1>{courseTitle(course)}</h1>
        <p data-meta>{meta.join(' · ')}</p>
        <div className="v3-btns">
          <button type="button" className="pane-btn primary" onClick={() => go(draft ? stepView(slug, 'lessons') : classView(slug))}>
            {translate(draft ? 't3.checkLessons' : 't3.openClass')}
          </button>
          <button type="button" className="pane-btn" onClick={() => go({ kind: 'wire', slug })}>
            {translate('t3.wireLink')}
          </button>
          <button type="button" className="pane-btn" onClick={() => go(stepView(slug, 'page'))}>
            {translate('t3.step.page')}
          </button>
          <span data-course-menu>
            <MoreMenu label={courseTitle(course)} items={courseMenu(slug)} />
          </span>
        </div>
      </header>
      {draft && (
        <section className="tch-sec" aria-label={translate('t3.getReady')} data-ready>
          <h2>{translate('t3.getReady')}</h2>
          <ol className="tch-steps">
            {ready.steps.map((r) => (
              <li key={r.id} data-ready-step={r.id} data-done={r.done}>
                <span>{translate(`t3.ready.${r.id}`)}</span>
                {r.optional && <small> · {translate('t3.optional')}</small>}
                {r.note && <small> · {r.note}</small>}
                {r.done ? <span> ✓</span> : ready.primary === r.id && <span className="pane-btn primary">{translate('t3.doThis')}</span>}
              </li>
            ))}
            <li data-ready-step="publish">
              <span>{translate('t3.publish')}</span> <small>{translate(s.page?.ready ? 'gr.publishOk' : 'gr.publishN')}</small>
              {ready.primary === 'publish' && <span className="pane-btn primary">{translate('t3.doThis')}</span>}
            </li>
          </ol>
          <p className="tch-note">{translate('t3.whenYouWant')}</p>
        </section>
      )}
      <section className="tch-sec" aria-label={translate('t3.building')}>
        <h2>{translate('t3.building')}</h2>
        <ul className="tch-build">
          {BUILD.map((id) => (
            <li key={id}>
              <button type="button" className="home-course" data-step={id} onClick={() => go(stepView(slug, id))}>
                <span>{translate(`t3.step.${id}`)}</span>
                <small>
                  {states === null ? '…' : (states[id] ?? translate('t3.notStarted'))}
                  {draft && ` · ${translate(id === 'lessons' || id === 'page' ? 't3.needed' : 't3.optional')}`}
                </small>
              </button>
            </li>
          ))}
        </ul>
      </section>
      <section className="tch-sec" aria-label={translate('t3.forYou')}>
        <h2>{translate('t3.forYou')}</h2>
        <button type="button" className="page-back" onClick={() => go(stepView(slug, 'growing'))}>
          {translate('t3.step.growing')}
        </button>
      </section>
      <section className="tch-sec" aria-label={translate('t3.around')}>
        <h2>{translate('t3.around')}</h2>
        <ul className="tch-build">
          {forumUrl(slug) && (
            <li>
              <button type="button" className="home-course" data-row="forum" onClick={() => openLessonsAt(forumUrl(slug)!)}>
                <span>{translate('tch.forum')}</span>
              </button>
            </li>
          )}
          <li>
            <button type="button" className="home-course" data-row="pom" onClick={() => go(classView(slug, 'proof'))}>
              <span>{translate('fr.s.proof')}</span>
              <small>{pom.value?.on ? translate('t3.pomOn', { n: pom.value.outcomes }) : pom.value || pom.failed ? translate('t3.pomOff') : '…'}</small>
            </button>
          </li>
          {!libOff && (
            <li>
              <button type="button" className="home-course" data-row="library" onClick={() => go({ kind: 'library' })}>
                <span>{translate('tch.libForCourse')}</span>
              </button>
            </li>
          )}
          <li>
            <button type="button" className="home-course" data-row="termset" onClick={() => go(termsetView(slug))}>
              <span>{translate('terms.setRow')}</span>
              <small>
                {sem} · {prog}
              </small>
            </button>
          </li>
          <li>
            <button type="button" className="home-course" onClick={() => go(classView(slug, 'dates'))}>
              <span>{translate('t3.ct.dates')}</span>
            </button>
          </li>
          <li>
            <button type="button" className="home-course" onClick={() => go(classView(slug, 'people'))}>
              <span>{translate('t3.whoTeaches')}</span>
              <small>{details.value ? details.value.teachers.map((t) => t.name).join(', ') || translate('t3.you') : '…'}</small>
            </button>
          </li>
          <li>
            <button type="button" className="home-course" data-row="teams" onClick={() => go(classView(slug, 'people'))}>
              <span>{translate('tch.teams')}</span>
            </button>
          </li>
          <li>
            <button type="button" className="home-course" data-row="consents" onClick={() => go({ kind: 'you', page: 'consents' })}>
              <span>{translate('t3.consentAsks')}</span>
            </button>
          </li>
          {s.seedWords && (
            <li>
              <button type="button" className="home-course" data-row="seed" onClick={() => go(stepView(slug, 'lessons'))}>
                <span>{translate(s.seedWords.head)}</span>
                <small>{translate(s.seedWords.count, { n: s.seed ?? 0 })}</small>
              </button>
            </li>
          )}
          {s.fromMoodle && (
            <li>
              <MoodleReport slug={slug} />
            </li>
          )}
          <li>
            <button type="button" className="home-course" data-row="project" onClick={() => go(stepView(slug, 'prepare'))}>
              <span>{translate('tch.m.project')}</span>
            </button>
          </li>
        </ul>
      </section>
      <section className="tch-sec" data-trails>
        <Suspense fallback={<Loading />}>
          <TrailBriefLinks course={slug} />
        </Suspense>
      </section>
      <section className="tch-sec" data-aimap-design>
        <Suspense fallback={<Loading />}>
          <AiCourseDesignMap course={slug} title={courseTitle(course)} />
        </Suspense>
      </section>
      <p className="tch-note" data-foot>
        {[details.value ? details.value.teachers.map((t) => t.name).join(', ') || translate('t3.you') : '…', details.value?.licence, details.value?.licenceNote].filter(Boolean).join(' · ')}
      </p>
    </section>
  );
}

function LessonsTab({ slug, named }: { slug: string; named: unknown }) {
  const lessons = useLoaded(() => loadLessons(slug), [slug]);
  const marked = useRef<HTMLButtonElement>(null);
  const focus = lessons.value ? namedLesson(lessons.value, typeof named === 'string' ? named : null) : null;
  useEffect(() => marked.current?.focus(), [focus]);
  if (lessons.value === null) return lessons.failed ? <EmptyLine>{translate('prep.cant')}</EmptyLine> : <Loading />;
  const groups = lessonSections(lessons.value);
  return (
    <div className="tch-tab" data-tab-body="lessons">
      {!groups.length && <EmptyLine>{translate('ca.noLessons')}</EmptyLine>}
      {groups.map((g, i) => (
        <section key={i} className="tch-sec">
          <h3>{g.section ?? translate('prep.noSection')}</h3>
          <ol className="tch-lessons">
            {g.lessons.map((l) => (
              <li key={l.slug} data-lesson={l.slug} data-marked={l.slug === focus || undefined}>
                <button type="button" className="home-course" ref={l.slug === focus ? marked : undefined} onClick={() => l.url && openLessonsAt(`${l.url.replace(/#.*$/, '')}#kelm-teach`)}>
                  <span>
                    {l.n}. {l.title}
                  </span>
                  <small>
                    {translate(l.draft ? 't3.draft' : 't3.published')} · {translate(`t3.${lessonTextState(l)}`)}
                  </small>
                </button>
              </li>
            ))}
          </ol>
        </section>
      ))}
      <button type="button" className="pane-btn" onClick={() => go(stepView(slug, 'prepare'))}>
        {translate('t3.aiMaterials')}
      </button>
    </div>
  );
}

// Course preparation's screens load with their first step page.
const coursePrep = () => loadPart('CoursePrepModule');
const PrepareTab = lazy(() => coursePrep().then((m) => ({ default: m.Prepare })));
const ProjectTab = lazy(() => coursePrep().then((m) => ({ default: m.ProjectCard })));
const DesignTab = lazy(() => coursePrep().then((m) => ({ default: m.BackwardDesign })));
const ReviewTab = lazy(() => coursePrep().then((m) => ({ default: m.CourseReview })));
const DraftsPart = lazy(() => coursePrep().then((m) => ({ default: m.DraftLessons })));

// The course page family's screens and the companion's lifted lines, loaded when their step is first shown.
const coursePage = () => loadPart('CoursePageModule');
const AudioTab = lazy(() => coursePage().then((m) => ({ default: m.AudioScreen })));
const PapersTab = lazy(() => coursePage().then((m) => ({ default: m.PapersScreen })));
const PageTab = lazy(() => coursePage().then((m) => ({ default: m.CoursePageScreen })));
const GrowingTab = lazyPart('GrowingPage');

/** The screen of every step but lessons, which the step page draws with the course's drafts. */
function prepStep(id: Exclude<StepId, 'lessons'>, slug: string): ReactNode {
  switch (id) {
    case 'audio':
      return <AudioTab slug={slug} />;
    case 'papers':
      return <PapersTab slug={slug} />;
    case 'page':
      return <PageTab slug={slug} />;
    case 'growing':
      return <GrowingTab slug={slug} />;
    case 'prepare':
      return (
        <>
          <PrepareTab slug={slug} />
          <ProjectTab slug={slug} />
        </>
      );
    case 'design':
      return <DesignTab slug={slug} />;
    case 'review':
      return <ReviewTab slug={slug} />;
  }
}

/**
 * On the design step, a question asked in the studio bar that mentions outcomes also shows the design's suggested
 * options: the design screen is asked for them, and the page says so.
 */
function useOptionsOnOutcomes(on: boolean): boolean {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (!on) return;
    let seen = studioBar.get().answer?.n ?? 0;
    return studioBar.subscribe(() => {
      const answer = studioBar.get().answer;
      if (!answer || answer.n === seen) return;
      seen = answer.n;
      if (!mentionsOutcomes(answer.q)) return;
      window.dispatchEvent(new Event(DESIGN_SUGGEST));
      setShown(true);
    });
  }, [on]);
  return shown;
}

const ASK_STEPS: readonly StepId[] = ['prepare', 'design', 'review', 'audio'];

/** A step page: one tab per step, each made on its first visit and kept while the page is open. */
export function StepPage({ slug, step, lesson }: { slug: string; step: unknown; lesson?: unknown }) {
  const { taught, course } = useCourse(slug);
  const chosen = stepOf(step);
  const seen = useRef(new Set<StepId>());
  seen.current.add(chosen);
  const name = translate(`t3.step.${chosen}`);
  useBarContext(
    useMemo(() => {
      const ctx = ASK_STEPS.includes(chosen) ? { course: slug, toDefault: 'ask', placeholder: translate('t3.askAbout', { step: name }) } : { course: slug };
      if (chosen !== 'design') return ctx;
      const raise = (event: string) => () => window.dispatchEvent(new Event(event));
      return {
        ...ctx,
        actions: [
          { cmd: 'suggest', label: translate('teach4.bar.suggest'), run: raise(DESIGN_SUGGEST) },
          { cmd: 'question', label: translate('teach4.bar.question'), run: raise(DESIGN_QUESTION) },
        ],
      };
    }, [slug, chosen, name]),
  );
  const options = useOptionsOnOutcomes(chosen === 'design');
  if (taught.value === null) return taught.failed ? <EmptyLine>{translate('fx.cantLoad')}</EmptyLine> : <Loading />;
  if (!course) return <EmptyLine>{translate('tch.notListed')}</EmptyLine>;
  return (
    <section className="tch" data-screen="t-step" data-course={slug}>
      <header className="tch-head">
        <button type="button" className="page-back" onClick={() => go(courseView(slug))}>
          ‹ {courseTitle(course)}
        </button>
      </header>
      {options && chosen === 'design' && (
        <p className="tch-note" data-said="options">
          {translate('teach4.r.options')}
        </p>
      )}
      <Tabs label={translate('t3.steps')} value={chosen} onChange={(t) => go(stepView(slug, t))} tabs={STEPS.map((id) => ({ id, label: translate(`t3.step.${id}`) }))} />
      {[...seen.current].map((id) => (
        <div key={id} hidden={id !== chosen}>
          {id === 'lessons' ? (
            <>
              <Suspense fallback={null}>
                <DraftsPart slug={slug} />
              </Suspense>
              <LessonsTab slug={slug} named={lesson} />
            </>
          ) : (
            <div className="tch-tab" data-tab-body={id}>
              <Suspense fallback={<Loading />}>{prepStep(id, slug)}</Suspense>
            </div>
          )}
        </div>
      ))}
    </section>
  );
}
