// The shell page of the studio window: starts the studio and holds the screens in front.
import './App.css';
import { useEffect, useState } from 'react';
import { invoke, listen, openUrl } from './platform';
import { translate, languageOptions, type LanguageId } from './i18n/lang';
import { reportError, setErrorWhere, whereLabel } from './reporter';
import { CrashBoundary } from './CrashBoundary';
import { applyTheme, storedComfort, applyComfort, TEXT_SIZES, saveComfort, storeComfort } from './Looks';
import { navStore, navHooks, recordMove, stepHistory, useNav, useStudio, windowTitle, viewLabel, rememberView, pageTitleText, currentScroll, type View, studioStore } from './kit3';
import { Page } from './Page';
import { Pills } from './kit3';
import { LicenceList } from './notices/Notices';
import { startStudio, changeLanguage } from './start';
import { useLanguage } from './useLanguage';
import { answerWatchdog } from './watchdog';
import { raisePending } from './pending';

export function go(view: View): void {
  const s = navStore.get();
  if (s.view.kind !== 'signin') rememberView(s.view, pageTitleText(), currentScroll());
  const moved = recordMove(s.hist, s.view, view, false);
  if (moved.kind === 'same' && JSON.stringify(s.view) === JSON.stringify(view)) return;
  navStore.set({ view, hist: moved.hist });
}

navHooks.goHist = (direction: number) => {
  const s = navStore.get();
  const r = stepHistory(s.hist, direction < 0 ? -1 : 1, s.view);
  navStore.set({ hist: r.hist, ...(r.step ? { view: r.step } : {}) });
};

// The core may deliver one menu choice twice, through the menu and through its key equivalent.
let lastMenu = { id: '', at: -Infinity };
export function menuRepeat(id: string, now: number): boolean {
  if (id === lastMenu.id && now - lastMenu.at < 150) return true;
  lastMenu = { id, at: now };
  return false;
}

function stepTextSize(step: number | null): void {
  const c = storedComfort() ?? {};
  const i = Math.max(0, TEXT_SIZES.indexOf((c.size as (typeof TEXT_SIZES)[number]) ?? 'standard'));
  const next = step === null ? 'standard' : TEXT_SIZES[Math.min(TEXT_SIZES.length - 1, Math.max(0, i + step))]!;
  if (studioStore.get().signedIn) saveComfort({ size: next }).catch(() => {});
  else storeComfort({ ...c, size: next });
}

function runMenu(id: string): void {
  const actions: Record<string, () => void> = {
    about: () => go({ kind: 'you', page: 'about' }),
    settings: () => go({ kind: 'you', page: 'you' }),
    home: () => go({ kind: 'home' }),
    back: () => navHooks.goHist(-1),
    forward: () => navHooks.goHist(1),
    shortcuts: () => go({ kind: 'you', page: 'keys' }),
    report: () => go({ kind: 'you', page: 'report' }),
    'sign-out': () => {
      go({ kind: 'home' });
      raisePending('kelm-signout-ask');
    },
    'text-bigger': () => stepTextSize(1),
    'text-smaller': () => stepTextSize(-1),
    'text-standard': () => stepTextSize(null),
    close: () => void window.close(),
  };
  const run = actions[id];
  if (run) setTimeout(() => {
    try {
      run();
    } catch {
      // a menu command's failure is ignored
    }
  }, 0);
}

function Home() {
  const state = useStudio((s) => s.state);
  const lang = useStudio((s) => s.lang);
  const all = state?.environment === 'dev';
  const note = translate('home.langDraft') || translate('yp.langApp');
  return (
    <Page title={translate('side.home')}>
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

function Screen({ view }: { view: View }) {
  if (view.kind === 'you' && view.page === 'notices')
    return (
      <Page title={translate('ntc.title')} sub={translate('yp.noticesHead')} back={{ label: translate('you.title'), onClick: () => go({ kind: 'home' }) }}>
        <LicenceList />
      </Page>
    );
  return <Home />;
}

export function App() {
  useLanguage();
  const [phase, setPhase] = useState<{ ready: boolean; error?: string }>({ ready: false });
  const view = useNav((s) => s.view);

  useEffect(() => {
    const stopWatchdog = answerWatchdog();
    invoke('set_frame', { radius: 9 }).catch(() => {});
    applyTheme();
    applyComfort(storedComfort());
    const media = typeof matchMedia === 'function' ? matchMedia('(prefers-color-scheme: dark)') : null;
    const onScheme = () => applyTheme();
    media?.addEventListener('change', onScheme);
    const menu = listen('menu-cmd', (e) => {
      if (typeof e.payload !== 'string' || menuRepeat(e.payload, performance.now())) return;
      runMenu(e.payload);
    });
    startStudio().then(
      () => {
        setPhase({ ready: true });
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
      menu.then((off) => off(), () => {});
    };
  }, []);

  useEffect(() => {
    setErrorWhere(whereLabel(view));
    document.title = windowTitle(view.kind === 'home' ? '' : viewLabel(view));
  }, [view]);

  if (phase.error) return <p className="app-line" role="alert">{translate('app.cantStart', { e: phase.error })}</p>;
  if (!phase.ready) return <p className="app-line">{translate('app.starting')}</p>;
  return (
    <main className="content">
      <CrashBoundary
        scope="page"
        resetKey={JSON.stringify(view)}
        onError={(error, trace) => reportError('page', error, undefined, trace)}
        onHome={() => go({ kind: 'home' })}
        onReport={() => go({ kind: 'you', page: 'report' })}
      >
        <Screen view={view} />
      </CrashBoundary>
    </main>
  );
}
