// The app's own panel windows: one kind of screen per window, chosen by the page's query.
// The frame's hooks into the page modules, as the studio window wires them.
import '../App/providers';
import { useEffect, useState, useSyncExternalStore, type ComponentType } from 'react';
import { currentWindow, listen } from '../../platform';
import { translate } from '../../i18n/lang';
import { applyTheme, applyComfort, storedComfort } from '../../frame/Looks';
import { startStudio } from '../../frame/start';
import { useLanguage } from '../../frame/useLanguage';
import { on_slow_change, saving_is_slow, wait_for_saves } from '../../frame/saves';
import { Loading, Said, createStore, useStore, useStudio, ErrorLine } from '../../frame/kit3';
import { panels } from '../../frame/panels/panelStore';
import { OWN_FLUSH_CAP, OWN_KINDS, registerOwnScreen, registeredOwnScreen, type OwnKind, type OwnScreenProps, type Me } from '../../frame/panels/own';
import { panelKindLabel } from '../../frame/panels/panelWindows';
import { ownFlushed } from '../../frame/core/panelWindows';
import { windowClosePending, windowDestroy } from '../../frame/core/window';
import { api } from '../../frame/apiCore';

// The screens an own window loads with their module: this window's page holds nothing else of the studio.
const LOADERS: Partial<Record<OwnKind, () => Promise<ComponentType<OwnScreenProps>>>> = {
  handin: () => import('../Wire').then((m) => m.HandinWindow),
  timetable: () => import('../Office').then((m) => m.TimetableWindow),
  // The class wall
  wall: () => import('../walk').then((m) => m.WallWindow),
};

/** The screen registered for a kind, loading its module first when one is known; null until then. */
function useOwnScreen(kind: OwnKind): ComponentType<OwnScreenProps> | null {
  const [, loaded] = useState(0);
  const screen = registeredOwnScreen(kind) ?? null;
  useEffect(() => {
    const load = LOADERS[kind];
    if (screen || !load) return;
    let live = true;
    load()
      .then((s) => {
        registerOwnScreen(kind, s);
        if (live) loaded((n) => n + 1);
      })
      .catch((e: unknown) => reportOwnNote(e instanceof Error ? e.message : String(e)));
    return () => void (live = false);
  }, [kind, screen]);
  return screen;
}

const noteStore = createStore<{ note: string }>({ note: '' });
export const reportOwnNote = (note: string) => noteStore.set({ note });

/** Saves what the page holds, within the cap; tells the core whatever came of it. */
export async function answerOwnFlush(): Promise<void> {
  try {
    await wait_for_saves({ cap: OWN_FLUSH_CAP });
  } catch {
    // answered all the same
  }
  await ownFlushed().catch(() => { /* the window then closes without waiting for the page */ });
}

function closeThisWindow(): void {
  currentWindow()
    .close()
    .catch(() => { /* a window that cannot be closed stays for the person to close */ });
}

/** The own window's life: its width for the panels, the core's flush request and the person's close request. */
function useOwnWindow(): void {
  useEffect(() => {
    const width = () => panels.setEnv({ viewport: window.innerWidth, sidebar: 0, canWindow: false });
    width();
    window.addEventListener('resize', width);
    const offFlush = listen('own-flush', () => void answerOwnFlush());
    let stopClose: (() => void) | null = null;
    let closing = false;
    currentWindow()
      .onCloseRequested(async () => {
        windowClosePending().catch(() => { /* the window then closes without waiting for the page */ });
        if (closing) return;
        closing = true;
        await wait_for_saves({ cap: OWN_FLUSH_CAP }).catch(() => { /* saves still running after the wait keep going while the window closes, as in the studio window */ });
        await windowDestroy().catch(() => { /* a window that cannot be destroyed is already going */ });
      })
      .then(
        (off) => {
          stopClose = off;
        },
        () => { /* without the close listener the window closes the desktop's way, without asking */ },
      );
    return () => {
      window.removeEventListener('resize', width);
      void offFlush.then((f) => f(), () => { /* a listener that never started has nothing to stop */ });
      stopClose?.();
    };
  }, []);
}

function OwnNote() {
  const note = useStore(noteStore, (s) => s.note);
  if (!note) return null;
  return (
    <div className="own-note" role="alert">
      <span>{note}</span>{' '}
      <button type="button" className="link" onClick={() => reportOwnNote('')}>
        {translate('own.noteClose')}
      </button>
    </div>
  );
}

function SlowLine() {
  const slow = useSyncExternalStore(on_slow_change, saving_is_slow);
  return slow ? <Said>{translate('life.saving')}</Said> : null;
}

export function OwnApp({ params }: { params?: URLSearchParams }) {
  useLanguage();
  useOwnWindow();
  const [error, setError] = useState('');
  const [ready, setReady] = useState(false);
  const [me, setMe] = useState<Me | null>(null);
  const signedIn = useStudio((s) => s.signedIn);
  const kind = params?.get('own') ?? '';

  useEffect(() => {
    applyTheme();
    applyComfort(storedComfort());
    startStudio().then(
      () => setReady(true),
      (err: unknown) => setError(err instanceof Error ? err.message : String(err)),
    );
  }, []);

  useEffect(() => {
    if (!ready || !signedIn) return;
    let live = true;
    api('/v1/me').then(
      (answer) => live && setMe(answer && typeof answer === 'object' ? (answer as Me) : null),
      () => live && setMe(null),
    );
    return () => {
      live = false;
    };
  }, [ready, signedIn]);

  if (error) return <ErrorLine className="app-line">{translate('app.cantStart', { e: error })}</ErrorLine>;
  if (!ready || !signedIn) return <p className="app-line">{translate('app.starting')}</p>;
  return (
    <div className="studio own-window" data-own={kind}>
      <OwnNote />
      <SlowLine />
      <OwnScreen kind={kind} params={params ?? new URLSearchParams()} me={me} />
    </div>
  );
}

function OwnScreen({ kind, params, me }: { kind: string; params: URLSearchParams; me: Me | null }) {
  const Screen = useOwnScreen(kind as OwnKind);
  if (!(OWN_KINDS as readonly string[]).includes(kind)) return <p className="app-line">{translate('app.starting')}</p>;
  // The crit room needs to know who the person is before it can open.
  if (kind === 'crit' && !me) return <Loading />;
  if (!Screen) return <p className="app-line own-waiting">{translate('own.waiting', { name: panelKindLabel(kind) })}</p>;
  return <Screen q={(key) => params.get(key) ?? ''} me={me} report={reportOwnNote} close={closeThisWindow} />;
}
