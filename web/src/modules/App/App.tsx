// The shell page of the studio window: starts the studio and holds the screens in front.
import './App.css';
import { useEffect, useState, useSyncExternalStore } from 'react';
import { currentWindow, invoke, openUrl, VIEW_AS_ROLES } from '../../platform';
import { confirmLeave } from '../../frame/dirty';
import { on_slow_change, saving_is_slow, wait_for_saves } from '../../frame/saves';
import { watchOnline } from '../../frame/apiCore';
import { translate, languageOptions, type LanguageId } from '../../i18n/lang';
import { setErrorWhere, whereLabel } from '../../boot/reporter';
import { applyTheme, storedComfort, applyComfort } from '../../frame/Looks';
import { navFlags, useNav, useStudio, windowTitle, viewLabel, type View, ModeSwitch, Said, studioStore } from '../../frame/kit3';
import { Page } from '../../frame/Page';
import { Pills } from '../../frame/kit3';
import { LicenceList } from '../../frame/notices/Notices';
import { startStudio, changeLanguage } from '../../frame/start';
import { useLanguage } from '../../frame/useLanguage';
import { answerWatchdog } from '../../frame/watchdog';
import { go, useFlash } from '../../frame/nav';
import { afterSignIn, listenShell, signOut, startSignIn, viewAs } from '../../frame/shell';
import { raisePending } from '../../frame/pending';
import { Frame } from './Frame';
import { currentEnvironment } from './frameModel';
import { Placeholder, RoutedScreens, routeTable, type RouteFacts } from './routes';
import { SignOutCard, useSignOutAsk } from './SignOutCard';
import { useLibraryAsk, useOfficeGuard, useOfficeStaff, useProofCall } from './useGuards';
import { installUndoKeys, UndoToast } from '../../frame/undo';
import { EaselOutlet } from '../Easel';
import { ToolRoomRoute } from './ToolRoomRoute';
import { AsidePanel } from './AsidePanel';

export { go } from '../../frame/nav';

function Home() {
  const state = useStudio((s) => s.state);
  const lang = useStudio((s) => s.lang);
  const all = state?.environment === 'dev';
  const note = translate('home.langDraft') || translate('yp.langApp');
  return (
    <Page title={translate('side.home')}>
      <SignInRow />
      <div className="set-row">
        <h2 className="set-label">{translate('set.language')}</h2>
        <Pills
          label={translate('set.language')}
          options={languageOptions(all).map((o) => ({ id: o.id, label: o.name, lang: o.id }))}
          value={lang as LanguageId}
          onChange={(id) => void changeLanguage(id)}
        />
        <p className="set-note">{note}</p>
      </div>
      <ViewAsChoice />
      <div className="set-row">
        <h2 className="set-label">{translate('set.licences')}</h2>
        <div className="v3-btns">
          <button type="button" className="pane-btn" onClick={() => go({ kind: 'you', page: 'notices' })}>
            {translate('ntc.open')}
          </button>
          <button type="button" className="pane-btn" onClick={() => openUrl('https://kelmhub.in/open-source/').catch(() => {})}>
            {translate('ntc.platform')}
          </button>
        </div>
        <p className="set-note">{translate('set.licencesNote')}</p>
      </div>
    </Page>
  );
}

/** Signing in, the tools' session banner and the way to sign out. */
function SignInRow() {
  const signedIn = useStudio((s) => s.signedIn);
  const toolsOut = useStudio((s) => s.toolsSignedOut);
  const name = useStudio((s) => s.myName ?? s.myUser);
  const [asking, closeAsk] = useSignOutAsk();
  if (!signedIn)
    return (
      <div className="set-row">
        <button type="button" className="pane-btn primary" data-act="sign-in" onClick={startSignIn}>
          {translate('home.signin')}
        </button>
      </div>
    );
  return (
    <div className="set-row">
      {name && <p className="set-note">{name}</p>}
      {toolsOut && (
        <div className="v3-band" role="status">
          <span>{translate('home.toolsOut')}</span>
          <button type="button" className="pane-btn" onClick={startSignIn}>
            {translate('home.signInOnce')}
          </button>
        </div>
      )}
      <button type="button" className="pane-btn" data-act="sign-out" onClick={() => raisePending('kelm-signout-ask')}>
        {translate('home.soLink')}
      </button>
      {asking && <SignOutCard onClose={closeAsk} />}
    </div>
  );
}

function useViewAsAllowed(): boolean {
  return useSyncExternalStore(viewAs.subscribe, viewAs.allowed);
}

/** The View-as choice, offered only to those the person's record allows. */
function ViewAsChoice() {
  const allowed = useViewAsAllowed();
  const role = useStudio((s) => s.viewAs);
  if (!allowed) return null;
  const options = [{ id: 'me', label: translate('va.me') }, ...VIEW_AS_ROLES.map((r) => ({ id: r, label: translate(`va.r.${r}`) }))];
  return (
    <div className="set-row">
      <h2 className="set-label">{translate('va.label')}</h2>
      <ModeSwitch
        label={translate('va.label')}
        value={role ?? 'me'}
        options={options}
        onChange={(id) => (id === 'me' ? viewAs.endViewAs('back') : void viewAs.startViewAs(id))}
      />
      <p className="set-note">{translate('va.note')}</p>
    </div>
  );
}

/** While View as is on, a band says so on every screen, with the way back. */
function ViewAsBand() {
  const role = useStudio((s) => s.viewAs);
  if (!role) return null;
  return (
    <div className="v3-band view-as-band" role="status">
      <span>{translate('va.band', { role: translate(`va.r.${role}`) })}</span>
      <button type="button" className="pane-btn" onClick={() => viewAs.endViewAs('back')}>
        {translate('va.back')}
      </button>
    </div>
  );
}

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

function YouScreen({ page }: { page: string }) {
  if (page === 'notices')
    return (
      <Page title={translate('ntc.title')} sub={translate('yp.noticesHead')} back={{ label: translate('you.title'), onClick: () => go({ kind: 'home' }) }}>
        <LicenceList />
      </Page>
    );
  return <Placeholder name="you" />;
}

const ROUTES = routeTable({ home: () => <Home />, you: (page) => <YouScreen page={page} />, toolSlot: (f) => <ToolRoomRoute view={f.view} /> });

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
    teaching: navFlags.teachMode,
    coursesLoaded: courses !== null,
    companion: !!env?.tools.some((t) => t.id === 'qovi'),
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
      invoke('window_close_pending').catch(() => {});
      if (asking) return;
      asking = true;
      try {
        await wait_for_saves({ cap: 15_000 });
        if (!(await confirmLeave())) return;
        const s = studioStore.get();
        if (s.sharedPC && s.signedIn) await signOut().catch(() => {});
        await invoke('window_destroy');
      } finally {
        asking = false;
      }
    })
    .then((off) => {
      stop = off;
    }, () => {});
  return () => stop?.();
}

export function App() {
  useLanguage();
  const [phase, setPhase] = useState<{ ready: boolean; error?: string }>({ ready: false });
  const view = useNav((s) => s.view);
  const facts = useRouteFacts(view);
  const [libraryAsk, libraryAskDone] = useLibraryAsk();
  useOfficeGuard();

  useEffect(() => {
    const stopWatchdog = answerWatchdog();
    invoke('set_frame', { radius: 9 }).catch(() => {});
    applyTheme();
    applyComfort(storedComfort());
    const media = typeof matchMedia === 'function' ? matchMedia('(prefers-color-scheme: dark)') : null;
    const onScheme = () => applyTheme();
    media?.addEventListener('change', onScheme);
    const stopShell = listenShell();
    const stopClose = answerCloseRequests();
    const stopOnline = watchOnline();
    installUndoKeys();
    startStudio().then(
      () => {
        setPhase({ ready: true });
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
      },
      (err: unknown) => setPhase({ ready: false, error: err instanceof Error ? err.message : String(err) }),
    );
    return () => {
      stopWatchdog();
      media?.removeEventListener('change', onScheme);
      stopShell();
      stopClose();
      stopOnline();
    };
  }, []);

  useEffect(() => {
    setErrorWhere(whereLabel(view));
    document.title = windowTitle(view.kind === 'home' ? '' : viewLabel(view));
  }, [view]);

  if (phase.error) return <p className="app-line" role="alert">{translate('app.cantStart', { e: phase.error })}</p>;
  if (!phase.ready) return <p className="app-line">{translate('app.starting')}</p>;
  return (
    <Frame>
      <ViewAsBand />
      <Lines />
      {libraryAsk !== null && (
        <div className="library-ask">
          <Placeholder name="libraryAsk" />
          <button type="button" className="pane-btn" onClick={libraryAskDone}>
            {translate('reel.close')}
          </button>
        </div>
      )}
      <RoutedScreens table={ROUTES} facts={facts} />
      <UndoToast />
      <EaselOutlet />
      <AsidePanel />
    </Frame>
  );
}
