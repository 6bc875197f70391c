// The shell page of the studio window: starts the studio and holds the screens in front.
import './App.css';
import { lazy, Suspense, useEffect, useState, useSyncExternalStore } from 'react';
import { currentWindow } from '../../platform';
import { confirmLeave } from '../../frame/dirty';
import { on_slow_change, saving_is_slow, wait_for_saves } from '../../frame/saves';
import { watchOnline } from '../../frame/apiCore';
import { listenCourseLists } from '../../frame/courseLists';
import { translate } from '../../i18n/lang';
import { setErrorWhere, whereLabel } from '../../boot/reporter';
import { applyTheme, storedComfort, applyComfort } from '../../frame/Looks';
import { navFlags, useNav, useStudio, windowTitle, viewLabel, type View, Said, studioStore, ErrorLine } from '../../frame/kit3';
import { startStudio } from '../../frame/start';
import { useLanguage } from '../../frame/useLanguage';
import { answerWatchdog } from '../../frame/watchdog';
import { applyLowSpec } from '../../frame/slowComputer';
import { go, setModeContext, teachModeInEffect, useFlash } from '../../frame/nav';
import { afterSignIn, listenShell, signOut } from '../../frame/shell';
import { Frame } from './Frame';
import { companionOffered, currentEnvironment } from './frameModel';
import { RoutedScreens, routeTable, warmScreens, WithWords, type RouteFacts } from './routes';
import { useLibraryAsk, useOfficeGuard, useOfficeStaff, useProofCall } from './useGuards';
import { installUndoKeys, UndoToast } from '../../frame/undo';
import { Home } from '../Home';
import { PageServices } from '../notices';
import { UpdateBanner } from '../updates';
import { ToolRoomRoute } from './ToolRoomRoute';
import { ConsentCover } from '../../frame/askMounts';
import { afterDrawing, chunk, laterOutlet, lazyScreen } from './lazyScreens';
import { beginStart, startOutcome, takeStart, type Phase } from './startPhase';
import { setFrame } from '../../frame/core/shell';
import { windowClosePending, windowDestroy } from '../../frame/core/window';

// Drawn once their modules are in (they load just after the first drawing): the Easel of a sheet and the Markup
// screen of a tool named in the address, class activities, the aside panel and the You page.
const easel = chunk(() => import('../Easel'));
const EaselOutlet = laterOutlet(easel, (m) => m.EaselOutlet);
const markup = chunk(() => import('../Markup'));
const MarkupOutlet = laterOutlet(markup, (m) => m.MarkupOutlet);
const activities = chunk(() => import('../Activities'));
const ActivityHost = laterOutlet(activities, (m) => m.ActivityHost);
const aside = chunk(() => import('./AsidePanel'));
const AsidePanel = laterOutlet(aside, (m) => m.AsidePanel);
const you = chunk(() => import('../You'));
const You = lazyScreen(you, (m) => m.You);
// The Library's ask dialog loads with the Library, when a tool first asks.
const LibraryAskDialog = lazy(() => import('../Library').then((m) => ({ default: m.LibraryAskDialog })));

export { go } from '../../frame/nav';

function Lines() {
  const error = useNav((s) => s.error);
  const notice = useFlash();
  const slow = useSyncExternalStore(on_slow_change, saving_is_slow);
  return (
    <>
      {error && <Said ok={false}>{error}</Said>}
      <div className="flash-line" aria-live="polite">
        {slow && <Said>{translate('life.saving')}</Said>}
        {notice && <Said>{notice}</Said>}
      </div>
    </>
  );
}

// Signed in, the You page names the Office's places and loads the Office's units; their words come first.
function YouPage({ page }: { page: string }) {
  const signedIn = useStudio((s) => s.signedIn);
  return signedIn ? <WithWords family="office"><You page={page} /></WithWords> : <You page={page} />;
}

const ROUTES = routeTable({ home: () => <Home />, you: (page) => <YouPage page={page} />, toolSlot: (f) => <ToolRoomRoute view={f.view} /> });

function useRouteFacts(view: View): RouteFacts {
  const signedIn = useStudio((s) => s.signedIn);
  const user = useStudio((s) => s.myUser);
  const officeStaff = useOfficeStaff();
  const proofCall = useProofCall();
  const courses = useStudio((s) => s.courses);
  const state = useStudio((s) => s.state);
  const sheet = useNav((s) => s.sheet);
  const critOpen = useNav((s) => s.critOpen);
  const playing = useNav((s) => s.playing);
  const looks = useNav((s) => s.walkingT ?? s.wallingT);
  const env = currentEnvironment(state);
  return {
    view,
    signedIn,
    user,
    officeStaff,
    teaching: teachModeInEffect(navFlags.teachMode, signedIn, courses),
    coursesLoaded: courses !== null,
    companion: companionOffered(env),
    roomFile: false,
    proofCall: proofCall !== null,
    sheet: !!sheet,
    lookOpen: !!looks,
    playing: !!playing,
    critOpen: !!critOpen,
    studioBar: true,
  };
}

// Closing the studio window: take the request at once, let the screens save, ask about unsaved work, sign the
// person out on a shared computer, then close.
function answerCloseRequests(): () => void {
  let stop: (() => void) | null = null;
  let asking = false;
  currentWindow()
    .onCloseRequested(async () => {
      windowClosePending().catch(() => { /* the window then closes without waiting for the page */ });
      if (asking) return;
      asking = true;
      try {
        await wait_for_saves({ cap: 15_000 });
        if (!(await confirmLeave())) return;
        const s = studioStore.get();
        if (s.sharedPC && s.signedIn) await signOut().catch(() => { /* closing must not hang on it; the sign-in then stays as the core holds it */ });
        await windowDestroy();
      } finally {
        asking = false;
      }
    })
    .then((off) => {
      stop = off;
    }, () => { /* without the close listener the window closes the desktop's way, without asking */ });
  return () => stop?.();
}

/** Starts the studio before the frame is first drawn; the page's entry calls it once this module is in. */
export function prepareApp(): Promise<void> {
  applyTheme();
  applyComfort(storedComfort());
  applyLowSpec();
  return beginStart(startStudio, 150);
}

// Once the studio has started: a shared computer's leftover sign-in goes, a kept one resumes, and a crash report the
// person asked for before a reload opens.
function afterStart(): void {
  const s = studioStore.get();
  // A shared computer never keeps a sign-in left from an earlier session.
  if (s.signedIn && s.sharedPC) void signOut({ everywhere: true, removeWork: true });
  else if (s.signedIn) afterSignIn();
  let after: string | null = null;
  try {
    after = sessionStorage.getItem('kelm-after-crash');
    sessionStorage.removeItem('kelm-after-crash');
  } catch {
    // unreadable storage: nothing to resume
  }
  if (after === 'report') go({ kind: 'you', page: 'report' });
}

export function App() {
  const language = useLanguage();
  const [phase, setPhase] = useState<Phase>(() => startOutcome() ?? { ready: false });
  const view = useNav((s) => s.view);
  const facts = useRouteFacts(view);
  const [libraryAsk, libraryAskDone] = useLibraryAsk();
  useOfficeGuard();

  useEffect(() => {
    const stopWatchdog = answerWatchdog();
    setFrame(9).catch(() => { /* the window keeps square corners */ });
    applyTheme();
    applyComfort(storedComfort());
    applyLowSpec();
    const media = typeof matchMedia === 'function' ? matchMedia('(prefers-color-scheme: dark)') : null;
    const onScheme = () => applyTheme();
    media?.addEventListener('change', onScheme);
    const stopShell = listenShell();
    const stopClose = answerCloseRequests();
    const stopOnline = watchOnline();
    const stopLists = listenCourseLists();
    installUndoKeys();
    // The start, unless the first drawing already had its outcome: once, whether begun before the drawing or now.
    const { early, pending } = takeStart(startStudio);
    if (early?.ready) afterStart();
    void pending?.then((p) => {
      setPhase(p);
      if (p.ready) afterStart();
    });
    return () => {
      stopWatchdog();
      media?.removeEventListener('change', onScheme);
      stopShell();
      stopClose();
      stopOnline();
      stopLists();
    };
  }, []);

  // Once the first drawing is on screen and settled, the screen families most views need load in the background (the
  // outlets load their own).
  useEffect(() => {
    if (!phase.ready) return;
    return afterDrawing(() => void warmScreens([you]));
  }, [phase.ready]);

  // Work mode: the mode remembered for this environment and person.
  const modeEnv = useStudio((s) => (typeof s.state?.environment === 'string' ? s.state.environment : null));
  const modeUser = useStudio((s) => (s.signedIn ? s.myUser : null));
  const modeShared = useStudio((s) => s.sharedPC);
  useEffect(() => setModeContext({ env: modeEnv, user: modeUser, shared: modeShared }), [modeEnv, modeUser, modeShared]);

  useEffect(() => {
    setErrorWhere(whereLabel(view));
    document.title = windowTitle(view.kind === 'home' ? '' : viewLabel(view));
    // again when a screen family's words arrive after the view changed
  }, [view, language]);

  if (phase.error) return <ErrorLine className="app-line">{translate('app.cantStart', { e: phase.error })}</ErrorLine>;
  if (!phase.ready) return <p className="app-line">{translate('app.starting')}</p>;
  return (
    <Frame aside={<Suspense fallback={null}><AsidePanel /></Suspense>}>
      <Lines />
      {libraryAsk !== null && (
        <Suspense fallback={null}>
          <LibraryAskDialog payload={libraryAsk} onClose={libraryAskDone} />
        </Suspense>
      )}
      {/* The update offer: Home draws it below its greeting for a signed-in person; every other screen has it on top. */}
      {!(view.kind === 'home' && facts.signedIn) && <UpdateBanner key={modeEnv ?? ''} />}
      <RoutedScreens table={ROUTES} facts={facts} />
      <UndoToast />
      <PageServices />
      <Suspense fallback={null}>
        <EaselOutlet />
        <MarkupOutlet />
      </Suspense>
      <ConsentCover />
      <Suspense fallback={null}>
        <ActivityHost />
      </Suspense>
    </Frame>
  );
}
