// Which screens the content area shows for the current view. Every row whose condition holds is drawn, in table
// order, each inside a crash boundary that is reset when the view changes. A view that cannot be drawn for this
// person says why and offers the way back (`NotShown`).
import { Suspense, use, useEffect, type ReactNode } from 'react';
import { useDeskRecord } from '../../frame/desk';
import { CrashBoundary, type CrashScope } from '../../boot/CrashBoundary';
import { reportError } from '../../boot/reporter';
import { loadWords, translate, wordsLoaded, type WordFamily } from '../../i18n/lang';
import { Loading, studioStore, useStudio, viewName, type View, type ViewKind } from '../../frame/kit3';
import { go, goInstead, TEACH_PLACES } from '../../frame/nav';
import { openMoment } from '../../frame/caught';
import { LockGate } from '../lock';
import { CalendarScreen, PlanScreen } from '../HomeDesk';
// The Office page
import { officeScreen } from './officeRoute';
import { chunk, lazyScreen, loadOnEvent, type Chunk } from './lazyScreens';
import { showShell as coreShowShell } from '../../frame/core/shell';
import { NotShown } from './NotShown';
import type { SitePage } from '../../frame/siteAddress';

// Screens shown only when their view is opened load then.
// The room, the studio bar, the sidebar's places, the crit room and the teaching area load just after the first
// drawing (`warmScreens`); the room, teaching and crit room modules answer their own page events once loaded.
const lessonRoom = chunk(() => import('../LessonRoom'));

/** The address of a course's next lesson in the person's course list, which the room opens on when nothing nearer is known. */
export function nextLessonOf(slug: string, courses: unknown): string | null {
  const list = Array.isArray(courses) ? (courses as { slug?: unknown; nextLesson?: { url?: unknown } | null }[]) : [];
  const url = list.find((c) => c?.slug === slug)?.nextLesson?.url;
  return typeof url === 'string' && /^https?:\/\//.test(url) ? url : null;
}
const LessonRoom = lazyScreen(lessonRoom, (m) => m.LessonRoom);
loadOnEvent('kelm-open-room', lessonRoom);
// The sealed system's screen, with the panel frame it is drawn in
const sealed = chunk(() => import('./SealedScreen'));
const SealedScreen = lazyScreen(sealed, (m) => m.SealedScreen);
const studioBar = chunk(() => import('../StudioBar'));
const StudioBar = lazyScreen(studioBar, (m) => m.StudioBar);
const moments = chunk(() => import('../MomentsAndTrash'));
const StudioScreen = lazyScreen(moments, (m) => m.StudioScreen);
const places = chunk(() => import('../Places'));
const Learn = lazyScreen(places, (m) => m.Learn);
const Live = lazyScreen(places, (m) => m.Live);
const Make = lazyScreen(places, (m) => m.Make);
const MyStudio = lazyScreen(places, (m) => m.MyStudio);
const Noticeboard = lazyScreen(places, (m) => m.Noticeboard);
const critRoom = chunk(() => import('../CritRoom'));
const CritRoomHost = lazyScreen(critRoom, (m) => m.CritRoomHost);
loadOnEvent('kelm-crit-room', critRoom);
const teaching = chunk(() => import('../Teaching'));
const TeachPlace = lazyScreen(teaching, (m) => m.TeachPlace);
loadOnEvent('kelm-open-teaching', teaching);
const warm: Chunk<unknown>[] = [lessonRoom, studioBar, moments, places, critRoom, teaching];

/** Loads the screen families that most views need, once the first drawing is done. */
export function warmScreens(more: Chunk<unknown>[] = []): Promise<void> {
  return Promise.all([...warm, ...more].map((c) => c.load().catch(() => undefined))).then(() => undefined);
}
const companion = chunk(() => import('../Companion'));
const QoviPage = lazyScreen(companion, (m) => m.QoviPage);

/** The companion's page, with the desk's current term for its term view. */
function QoviRoute() {
  const desk = useDeskRecord(true);
  const term = desk?.term && typeof desk.term === 'object' ? (desk.term as Record<string, unknown>) : null;
  return <QoviPage open={openMoment} deskTerm={term} back={{ label: translate('pl.studio'), to: { kind: 'place', id: 'studio' } }} />;
}
const AiMapScreen = lazyScreen(companion, (m) => m.AiMapScreen);
// The Office's unit places
const officeUnits = chunk(() => import('../Office/units'));
const OfficeUnitsPage = lazyScreen(officeUnits, (m) => m.OfficeUnitsPage);
loadOnEvent('kelm-open-office-units', officeUnits);
export const OfficeSidebar = lazyScreen(officeUnits, (m) => m.OfficeSidebar);
const AccountsScreen = lazyScreen(officeUnits, (m) => m.AccountsScreen);
// The course page, its papers and audio overviews
const coursePage = chunk(() => import('../CoursePage'));
const CoursePageScreen = lazyScreen(coursePage, (m) => m.CoursePageScreen);
const PapersScreen = lazyScreen(coursePage, (m) => m.PapersScreen);
const AudioScreen = lazyScreen(coursePage, (m) => m.AudioScreen);
// The course site's own pages (catalogue, course, lesson, invitations, bug reports and the like)
const CourseSitePage = lazyScreen(chunk(() => import('../CoursePages')), (m) => m.CoursePage);
// The Library and the wire
const LibraryScreen = lazyScreen(chunk(() => import('../Library')), (m) => m.LibraryScreen);
const wire = chunk(() => import('../Wire'));
const WireView = lazyScreen(wire, (m) => m.WireView);
// The teaching Reviews screen and a brief's hand-ins live with the wire
const ReviewsScreen = lazyScreen(wire, (m) => m.ReviewsScreen);
loadOnEvent('kelm-teach-at', wire);
// The new-course wizard (course preparation)
const NewCourseScreen = lazyScreen(chunk(() => import('../CoursePrep')), (m) => m.NewCourse);
// The evidence pack and the portfolio of a course
const EvidencePackScreen = lazyScreen(chunk(() => import('../EvidencePack')), (m) => m.EvidencePack);
const portfolio = chunk(() => import('../Portfolio'));
const PortfolioScreen = lazyScreen(portfolio, (m) => m.Portfolio);
const BriefAlbumScreen = lazyScreen(chunk(() => import('../Portfolio').then((m) => m.loadAlbum())), (m) => m.BriefAlbum);
loadOnEvent('kelm-open-portfolio', portfolio);
const newCourseStart = (v: View) => (typeof v.from === 'string' && ['mine', 'nptel', 'seed', 'blank', 'moodle'].includes(v.from) ? v.from : '');
// The Kelmhub project pages and the versions screen
const projects = chunk(() => import('../Projects'));
const KelmhubScreen = lazyScreen(projects, (m) => m.KelmhubScreen);
// Proof-of-making talks: the examiners' page, the call panel and the student's term panels
const proofTalks = chunk(() => import('../ProofTalks'));
const DefencesScreen = lazyScreen(proofTalks, (m) => m.DefencesScreen);
const ProofCallPanel = lazyScreen(proofTalks, (m) => m.ProofCallPanel);
const ProofTermScreen = lazyScreen(proofTalks, (m) => m.ProofTermScreen);
loadOnEvent('kelm-proof-call', proofTalks);

export interface RouteFacts {
  view: View;
  signedIn: boolean;
  user: string | null;
  /** Whether the person is office staff; null while their office identity is not known yet. */
  officeStaff: boolean | null;
  teaching: boolean;
  coursesLoaded: boolean;
  /** The environment offers the companion pages. */
  companion: boolean;
  roomFile: boolean;
  proofCall: boolean;
  sheet: boolean;
  lookOpen: boolean;
  playing: boolean;
  critOpen: boolean;
  studioBar: boolean;
}

export interface Route {
  /** The view kind the row is for; '*' for rows shown over any view. */
  kind: ViewKind | '*';
  when?: (f: RouteFacts) => boolean;
  scope?: CrashScope;
  /** Errors of the lesson room also bring the shell page forward, so no tool stays over the recovery card. */
  showShellOnError?: boolean;
  screen: (f: RouteFacts) => ReactNode;
}

/** Draws its screen once a word family is in, suspending (inside the route's Suspense) until then. */
export function WithWords({ family, children }: { family: WordFamily; children: ReactNode }) {
  if (!wordsLoaded(family)) use(loadWords(family));
  return <>{children}</>;
}

const id = (v: View) => (typeof v.id === 'string' ? v.id : '');
const YOU_ACCOUNTS = new Set(['accounts', 'join', 'heads']);

/** The page record of a `page` view; a view without one is the catalogue. */
function sitePage(v: unknown): SitePage {
  const p = v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
  return typeof p.id === 'string' && p.id ? (p as unknown as SitePage) : { id: 'catalog' };
}

function coursePageScreen(v: View): ReactNode {
  const slug = String(v.slug ?? '');
  if (v.page === 'papers') return <PapersScreen key={slug} slug={slug} />;
  if (v.page === 'audio') return <AudioScreen key={slug} slug={slug} />;
  return <CoursePageScreen key={slug} slug={slug} />;
}

/** Whether the person teaches a course of their course list; null while the list is not loaded. */
export function teachesCourse(courses: unknown, slug: string): boolean | null {
  if (!Array.isArray(courses)) return null;
  return courses.some((c) => !!c && typeof c === 'object' && (c as { slug?: unknown }).slug === slug && (c as { teaching?: unknown }).teaching === true);
}

/**
 * The course view: its teachers get the course page; for anyone else the course is its room, which takes the view's
 * place in the history, so Back does not return here.
 */
export function CourseView({ slug }: { slug: string }) {
  const teaches = teachesCourse(useStudio((s) => s.courses), slug);
  useEffect(() => {
    if (teaches === false && slug) goInstead({ kind: 'room', slug });
  }, [teaches, slug]);
  if (!slug) return <NotShown reason="place" />;
  if (teaches !== true) return <Loading />;
  return <CoursePageScreen key={slug} slug={slug} />;
}

/** The course of a brief from the inbox the studio holds, or ''. */
function briefCourse(thing: string): string {
  const inbox = studioStore.get().inbox as { items?: { course?: unknown; thing?: { id?: unknown } }[] } | null;
  const item = inbox?.items?.find((i) => String(i.thing?.id ?? '') === thing);
  return typeof item?.course === 'string' ? item.course : '';
}

// A brief's album; a view without its course finds it among the inbox's briefs.
function albumScreen(v: View): ReactNode {
  const thing = String(v.thing ?? '');
  const slug = typeof v.slug === 'string' && v.slug ? v.slug : briefCourse(thing);
  if (!slug || !thing) return <NotShown reason="album" />;
  const tab = v.tab === 'decisions' || v.tab === 'brief' ? v.tab : undefined;
  return <BriefAlbumScreen key={`${slug}/${thing}`} slug={slug} thing={thing} take={typeof v.take === 'string' ? v.take : undefined} tab={tab} choose={v.choose === true} compare={v.show === 'versions'} />;
}

// The sidebar's place pages
function placePage(place: string, teaching: boolean, companion: boolean): ReactNode {
  if (place === 'studio') return <MyStudio companion={companion} />;
  if (place === 'board') return <Noticeboard />;
  if (place === 'learn') return <Learn />;
  if (place === 'live') return <Live teaching={teaching} />;
  if (place === 'make') return <Make />;
  return <NotShown reason="place" />;
}

/**
 * The routing table. `home` and `you` screens the App module draws itself are given by `own`, so the table stays
 * the one place that says what is shown when.
 */
export function routeTable(own: { home: () => ReactNode; you: (page: string) => ReactNode; toolSlot: (f: RouteFacts) => ReactNode }): Route[] {
  const rows = [
    { kind: 'home', when: (f) => f.signedIn && f.teaching && !f.coursesLoaded, screen: () => <Loading /> },
    { kind: 'home', when: (f) => !(f.signedIn && f.teaching && !f.coursesLoaded), screen: own.home },
    { kind: 'office', when: (f) => f.signedIn && f.officeStaff === true, screen: (f) => officeScreen(f.view) },
    { kind: 'office', when: (f) => f.signedIn && f.officeStaff === null, screen: () => <Loading /> },
    { kind: 'you', when: (f) => YOU_ACCOUNTS.has(String(f.view.page)), screen: (f) => (f.signedIn ? <AccountsScreen page={String(f.view.page)} /> : <NotShown reason="signedOut" />) },
    { kind: 'you', when: (f) => f.view.page === 'signups' && f.signedIn, screen: () => <OfficeUnitsPage place="newaccounts" unit="" /> },
    { kind: 'you', when: (f) => !YOU_ACCOUNTS.has(String(f.view.page)) && f.view.page !== 'signups', screen: (f) => own.you(String(f.view.page ?? 'you')) },
    { kind: 'page', screen: (f) => <CourseSitePage page={sitePage(f.view.page)} /> },
    { kind: '*', when: (f) => f.roomFile, screen: () => <NotShown reason="layer" /> },
    { kind: 'wire', screen: (f) => <WireView slug={typeof f.view.slug === 'string' ? f.view.slug : undefined} thing={typeof f.view.thing === 'number' || typeof f.view.thing === 'string' ? f.view.thing : undefined} /> },
    { kind: 'library', screen: (f) => <LibraryScreen item={typeof f.view.item === 'string' ? f.view.item : undefined} queue={f.view.queue === true} /> },
    { kind: 'qovi', when: (f) => f.signedIn && f.companion, screen: () => <LockGate><QoviRoute /></LockGate> },
    { kind: 'place', when: (f) => f.signedIn && id(f.view) === 't-reviews', screen: (f) => <ReviewsScreen view={f.view} /> },
    { kind: 'place', when: (f) => f.signedIn && id(f.view).startsWith('t-') && id(f.view) !== 't-reviews', screen: (f) => (TEACH_PLACES.includes(id(f.view)) ? <TeachPlace id={id(f.view)} /> : <NotShown reason="teachPlace" />) },
    { kind: 'place', when: (f) => f.signedIn && !id(f.view).startsWith('t-'), screen: (f) => placePage(id(f.view), f.teaching, f.companion) },
    { kind: 'album', when: (f) => f.signedIn, screen: (f) => albumScreen(f.view) },
    { kind: 'aimap', when: (f) => f.signedIn, screen: () => <AiMapScreen /> },
    { kind: 'studio', when: (f) => f.signedIn, screen: (f) => <StudioScreen page={f.view.page} /> },
    { kind: 'course', when: (f) => f.signedIn, screen: (f) => <CourseView slug={String(f.view.slug ?? '')} /> },
    { kind: 'proof', when: (f) => typeof f.view.room === 'string' && f.view.room !== '', screen: () => <NotShown reason="proofRoom" /> },
    // A talk of a course's proof view: the term panels with the talk's call joined.
    { kind: 'proof', when: (f) => f.signedIn && !(typeof f.view.room === 'string' && f.view.room !== '') && typeof f.view.slug === 'string' && typeof f.view.talk === 'string', screen: (f) => <ProofTermScreen key={String(f.view.slug)} course={String(f.view.slug)} talk={typeof f.view.talk === 'string' ? f.view.talk : undefined} /> },
    { kind: 'defences', screen: (f) => <DefencesScreen talk={typeof f.view.talk === 'string' ? f.view.talk : undefined} tab={typeof f.view.tab === 'string' ? f.view.tab : undefined} /> },
    { kind: '*', when: (f) => f.proofCall, screen: () => <ProofCallPanel /> },
    { kind: '*', when: (f) => f.sheet, screen: () => <NotShown reason="layer" /> },
    { kind: 'newcourse', when: (f) => f.signedIn, screen: (f) => <NewCourseScreen start={newCourseStart(f.view)} onCancel={() => go({ kind: 'place', id: 't-courses' })} onMade={(slug) => go({ kind: 'place', id: 't-courses', page: 'course', course: slug })} /> },
    { kind: 'place', when: (f) => id(f.view).startsWith('t-') && f.lookOpen, screen: () => <NotShown reason="layer" /> },
    { kind: '*', when: (f) => f.playing, screen: () => <NotShown reason="layer" /> },
    { kind: '*', scope: 'room', when: (f) => f.critOpen && f.user !== null, screen: () => <CritRoomHost /> },
    { kind: 'room', scope: 'room', showShellOnError: true, when: (f) => !(f.critOpen && f.user !== null), screen: (f) => <LessonRoom slug={String(f.view.slug)} title={viewName(f.view) ?? ''} at={typeof f.view.at === 'string' ? f.view.at : undefined} next={nextLessonOf(String(f.view.slug), studioStore.get().courses)} onLeave={() => go({ kind: 'home' })} /> },
    { kind: 'sealed', when: (f) => f.signedIn && f.officeStaff === true, screen: (f) => <WithWords family="office"><SealedScreen key={String(f.view.id)} view={f.view} /></WithWords> },
    { kind: 'tool', screen: own.toolSlot },
    { kind: 'pkg', screen: own.toolSlot },
    { kind: 'kelmhub', screen: (f) => <KelmhubScreen view={f.view} /> },
    // The Home desk's calendar and plan page
    { kind: 'calendar', when: (f) => f.signedIn, screen: () => <CalendarScreen /> },
    { kind: 'plan', when: (f) => f.signedIn, screen: () => <PlanScreen /> },
    // The course page family
    { kind: 'coursepage', when: (f) => f.signedIn, screen: (f) => coursePageScreen(f.view) },
    // The Office's unit places
    { kind: 'officeunits', when: (f) => f.signedIn, screen: (f) => <OfficeUnitsPage place={String(f.view.place ?? 'rooms')} unit={String(f.view.unit ?? '')} /> },
    // The evidence pack of a course (a talk or a room of the proof view is the talks' screen)
    { kind: 'proof', when: (f) => f.signedIn && !f.view.room && !f.view.talk && typeof f.view.slug === 'string', screen: (f) => <EvidencePackScreen key={String(f.view.slug)} course={String(f.view.slug)} back={{ label: translate('nav.back') }} /> },
    { kind: 'portfolio', when: (f) => f.signedIn && typeof f.view.slug === 'string', screen: (f) => <PortfolioScreen key={String(f.view.slug)} course={String(f.view.slug)} back={{ label: translate('nav.back') }} /> },
    { kind: '*', scope: 'part', when: (f) => f.studioBar && !f.critOpen, screen: () => <StudioBar /> },
  ] satisfies Route[];
  // Every kind of view has a row: a kind without one stops the build here.
  const everyKind: [Exclude<ViewKind, (typeof rows)[number]['kind'] | 'signin'>] extends [never] ? true : never = true;
  void everyKind;
  return rows;
}

export function shownRoutes(table: Route[], f: RouteFacts): Route[] {
  return table.filter((r) => (r.kind === '*' || r.kind === f.view.kind) && (!r.when || r.when(f)));
}

function pageBoundaryProps(scope: CrashScope, showShell = false) {
  return {
    scope,
    onError: (error: unknown, trace: string) => {
      reportError(scope, error, undefined, trace);
      if (showShell) coreShowShell().catch(() => { /* the shell view comes forward again on the next change of view */ });
    },
    onHome: () => go({ kind: 'home' }),
    onReport: () => go({ kind: 'you', page: 'report' }),
  };
}

/**
 * The content area's screens for the view, each in its own crash boundary, all inside one page boundary that also
 * catches what fails while a screen is taken down (a screen's elements removed from outside, say).
 */
export function RoutedScreens({ table, facts }: { table: Route[]; facts: RouteFacts }) {
  const resetKey = JSON.stringify(facts.view);
  return (
    <CrashBoundary {...pageBoundaryProps('page')} resetKey={resetKey}>
      {shownRoutes(table, facts).map((r) => {
        const i = table.indexOf(r);
        return (
          <CrashBoundary key={i} {...pageBoundaryProps(r.scope ?? 'page', r.showShellOnError)} resetKey={resetKey}>
            <Suspense fallback={<Loading />}>{r.screen(facts)}</Suspense>
          </CrashBoundary>
        );
      })}
    </CrashBoundary>
  );
}
