// The boot module: page-wide machinery first, then the root module that the address asks for.
import './fonts.css';
import './index.css';
import { StrictMode, type ComponentType } from 'react';
import { createRoot } from 'react-dom/client';
import { installLinkOpener, isMac } from './platform';
import { installErrorListeners, reportError, setErrorLog } from './boot/reporter';
import { applyLooks } from './boot/lookPrefs';
import { installDialogRules } from './boot/dialogRules';
import { CrashBoundary } from './boot/CrashBoundary';
import { askEarly } from './boot/early';
import { errlogClear, errlogRead, errlogWrite } from './frame/core/errlog';
import { studioState } from './frame/core/studioState';
import { authState } from './frame/core/signin';

export * from './i18n/lang';
export * from './boot/lookPrefs';
export * from './boot/reporter';
export { CrashBoundary } from './boot/CrashBoundary';

function afterCrash(value: string): void {
  try {
    sessionStorage.setItem('kelm-after-crash', value);
  } catch {
    // the reload happens anyway
  }
  location.reload();
}

const rootElement = document.getElementById('root');
// A page with a root asks the core its first questions at once; the error reports take the environment from the state.
setErrorLog({ write: errlogWrite, read: errlogRead, clear: errlogClear });
installErrorListeners(rootElement ? askEarly({ state: studioState, signedIn: authState }) : studioState());
if (isMac) document.documentElement.classList.add('mac');
applyLooks();
installDialogRules();
installLinkOpener();

if (rootElement) {
  const root = createRoot(rootElement);
  const params = new URLSearchParams(location.search);
  const own = params.has('own');
  const load: Promise<ComponentType<{ params?: URLSearchParams }>> = own
    ? import('./modules/OwnApp').then((m) => m.OwnApp)
    : import('./modules/App').then((m) => m.prepareApp().then(() => m.App));
  load.then(
    (Root) => {
      root.render(
        <StrictMode>
          <CrashBoundary
            scope="frame"
            onError={(error, trace) => reportError('frame', error, undefined, trace)}
            onReload={() => location.reload()}
            onHome={() => afterCrash('home')}
            onReport={() => afterCrash('report')}
          >
            {own ? <Root params={params} /> : <Root />}
          </CrashBoundary>
        </StrictMode>,
      );
    },
    (err: unknown) => reportError('script', err),
  );
}
