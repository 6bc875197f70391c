// The studio frame: the header strip (also the window's title bar), the sidebar of places and tools, the content
// area with the routed screens, and the page-wide keys, palette and chooser.
import { useCallback, useEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { isMac } from '../../platform';
import { translate } from '../../i18n/lang';
import { navHooks, navStore, useNav, useStudio, type View } from '../../frame/kit3';
import { chooseView, currentMode, go } from '../../frame/nav';
import { errorText, useOnline } from '../../frame/apiCore';
import { shellHooks, startSignIn, stepTextSize, viewAs } from '../../frame/shell';
import { pageKeyAction } from '../../frame/pageKeys';
import { envBadge, companionOffered, currentEnvironment, openableTools, betaShown, lessonsAddress, contentClasses } from './frameModel';
import { PEEK_RETURN_MS, useContentRect, useCover, useLooksScale, useSide, useSideWidth, useSwipe } from './useLayout';
import { NARROW_WIDTH, sideOpenPx, SIDE_WIDTH_MAX, SIDE_WIDTH_MIN } from '../../frame/layout';
import { Palette, Chooser } from './Palette';
import { AppMenuButton, useAppMenu } from '../../frame/menu';
import { useShellPanels } from '../../frame/panels';
import { useLastView } from './useLastView';
import { titleOf, useRecents } from './useRecents';
import { isSelected, sideSelection, type SideEntry } from '../../frame/sideSelection';
import { studioStore } from '../../frame/kit3';
import { anyDirty, confirmLeave, holdClicksWhileUnsaved } from '../../frame/dirty';
import { startVisibility } from '../../frame/visibility';
import { siteBase, studioViewOf } from '../../frame/siteAddress';
// The Office's sidebar
import { Suspense } from 'react';
import { OfficeSidebar } from './routes';
import { kelmhubLookIsNew } from '../../frame/kelmhubLook';
import { openTool as coreOpenTool, openToolAt, showShell } from '../../frame/core/shell';

// The learner's sidebar after Home, and the teacher's.
const LEARNER_PLACES = ['learn', 'live', 'studio', 'make'] as const;
const TEACHER_PLACES = ['t-today', 't-classes', 't-courses', 't-reviews', 'live'] as const;
const placeTitle = (id: string) => translate(`pl.${id.replace(/^t-/, '')}`);
const PEEK_AFTER_MS = 150;
const PEEK_LEAVE_MS = 300;

/** While View as is on, a band says so on every screen, with the way back. */
function ViewAsBand({ floating }: { floating: boolean }) {
  const role = useStudio((s) => s.viewAs);
  if (!role) return null;
  return (
    <div className={`v3-band view-as-band${floating ? ' is-floating' : ''}`} role="status">
      <span>{translate('va.band', { role: translate(`va.r.${role}`) })}</span>
      <button type="button" className="pane-btn" onClick={() => viewAs.endViewAs('back')}>
        {translate('va.back')}
      </button>
    </div>
  );
}

function editable(el: Element | null): boolean {
  if (!el) return false;
  if ((el as HTMLElement).isContentEditable) return true;
  if (el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement) return true;
  return el instanceof HTMLInputElement && /^(text|search|url|email|tel|password|number|)$/.test(el.type);
}

/** Opens a tool of the environment: the core lays its view over the slot the tool room draws. */
export function openTool(toolId: string): void {
  // Kelmhub: the studio's own project pages, unless the person chose its classic pages
  if (toolId === 'kelmhub' && kelmhubLookIsNew()) return go({ kind: 'kelmhub' });
  go({ kind: 'tool', id: toolId });
}

const NATIVE_KINDS = new Set(['tool', 'pkg', 'room', 'sealed']);

/**
 * Keeps the native view in front in step with the view: a tool view (also one reached through the history) is shown
 * by the core, and leaving a tool, package, sealed system or a room (whose panes lie over the page) for a page screen
 * brings the shell page forward.
 */
function useNativeFront(view: View): void {
  const before = useRef<View>(view);
  useEffect(() => {
    const was = before.current;
    before.current = view;
    if (view.kind === 'tool' && typeof view.id === 'string') {
      if (was.kind !== 'tool' || was.id !== view.id || was === view)
        coreOpenTool(view.id).catch((e: unknown) => navStore.set({ error: errorText(e) }));
    } else if (NATIVE_KINDS.has(was.kind) && !NATIVE_KINDS.has(view.kind)) {
      showShell().catch(() => { /* the shell view comes forward again on the next change of view */ });
    }
  }, [view]);
}


/** `aside` is the column beside the content (the quick question), outside the content's own flow. */
export function Frame({ children, aside }: { children: ReactNode; aside?: ReactNode }) {
  const view = useNav((s) => s.view);
  const hist = useNav((s) => s.hist);
  const signedIn = useStudio((s) => s.signedIn);
  const toolsSignedOut = useStudio((s) => s.toolsSignedOut);
  const state = useStudio((s) => s.state);
  const online = useOnline();
  const rootRef = useRef<HTMLDivElement>(null);
  const root = useCallback(() => rootRef.current, []);
  const { side, leaving, toggle } = useSide(root);
  const scale = useLooksScale();
  const sideWidth = useSideWidth(scale);
  const swipe = useSwipe(window.innerWidth < NARROW_WIDTH);
  const critOpen = useNav((s) => !!s.critOpen);
  const [focusMode, setFocusMode] = useState(false);
  const [still, setStill] = useState<string | null>(null);
  const [peek, setPeek] = useState(false);
  const [palette, setPalette] = useState(false);
  const [chooser, setChooser] = useState(false);
  const peekCover = useCover('peek', setStill, PEEK_RETURN_MS);
  // The palette and the chooser are page elements: the native view in front steps behind its still while they are open.
  const paletteCover = useCover('palette', setStill, 0);
  const paletteUp = palette || chooser;
  useEffect(() => {
    if (!paletteUp) return;
    void paletteCover.open();
    return () => paletteCover.close();
  }, [paletteUp, paletteCover]);
  const peekTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const env = currentEnvironment(state);
  const tools = openableTools(env);
  const recents = useRecents(view);
  useContentRect(view.kind);
  // The sidebar follows a change of mode at once.
  const [, setModeTick] = useState(0);
  useEffect(() => {
    const on = () => setModeTick((n) => n + 1);
    window.addEventListener('kelm-mode', on);
    return () => window.removeEventListener('kelm-mode', on);
  }, []);
  useNativeFront(view);
  useEffect(() => startVisibility(), []);
  // After sign-in the Library is read, so Learn, Make and the palette show from it before anyone opens it: its module
  // reads it once the person's lists are in, or here when they came before the module did.
  useEffect(() => {
    if (!signedIn) return;
    let alive = true;
    void import('../Library').then((m) => {
      const s = studioStore.get();
      if (alive && s.signedIn && s.courses !== null && s.lib === null && !s.libOff) void m.loadLibrary();
    });
    return () => {
      alive = false;
    };
  }, [signedIn]);
  useLastView();
  useAppMenu();

  const openPeek = useCallback(() => {
    void peekCover.open().then(() => setPeek(true));
  }, [peekCover]);
  const closePeek = useCallback(() => {
    if (!peekCover.isOpen()) return;
    setPeek(false);
    peekCover.close();
  }, [peekCover]);

  useEffect(() => {
    if (side.mode === 'full') closePeek();
  }, [side.mode, closePeek]);
  useEffect(() => {
    // The drawer goes when the view changes or the page leaves phone width.
    if (side.phone) return;
    closePeek();
  }, [side.phone, closePeek]);
  useEffect(() => {
    if (side.phone) closePeek();
  }, [view, side.phone, closePeek]);

  useEffect(() => {
    shellHooks.toggleSide = toggle;
    shellHooks.toggleFocus = () => setFocusMode((f) => !f);
    shellHooks.openFind = () => setPalette(true);
    return () => {
      shellHooks.toggleSide = () => {};
      shellHooks.toggleFocus = () => {};
      shellHooks.openFind = () => {};
    };
  }, [toggle]);

  useEffect(() => {
    // An address for the lessons service from a screen or the beta chip opens in the lessons tool.
    const onLessons = (e: Event) => {
      const detail = (e as CustomEvent).detail as unknown;
      // An address the studio has a view of opens that view, unless the request asks for the lessons pane.
      const pane = !!detail && typeof detail === 'object' && !!(detail as { pane?: unknown }).pane;
      const raw = typeof detail === 'string' ? detail : detail && typeof detail === 'object' ? (detail as { url?: unknown }).url : null;
      const own = !pane && typeof raw === 'string' ? studioViewOf(raw, siteBase(studioStore.get().state)) : null;
      if (own) return go(own);
      const url = lessonsAddress(detail, env);
      if (!url) return;
      openToolAt('lessons', url).then(
        () => go({ kind: 'tool', id: 'lessons' }),
        (err: unknown) => navStore.set({ error: errorText(err) }),
      );
    };
    window.addEventListener('kelm-open-lessons-at', onLessons);
    return () => window.removeEventListener('kelm-open-lessons-at', onLessons);
  }, [env]);

  // Clicks in the sidebar and the header strip ask first while something is unsaved.
  useEffect(() => holdClicksWhileUnsaved(document, 'nav.side, header.strip'), []);

  // Page elements over a tool view (a page menu, a live activity) hide it behind its still while they are open.
  const menuCover = useCover('menu', setStill, 0);
  useEffect(() => {
    const onOverlay = (e: Event) => {
      const d = (e as CustomEvent).detail as { src?: unknown; open?: unknown } | null;
      if (!d || d.src === 'peek' || d.src === 'menu' || navStore.get().view.kind !== 'tool') return;
      if (d.open === true) void menuCover.open();
      else menuCover.close();
    };
    const onActivity = (e: Event) => {
      const open = (e as CustomEvent).detail !== false;
      window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src: 'activity', open } }));
    };
    window.addEventListener('kelm-overlay', onOverlay);
    window.addEventListener('kelm-activity-open', onActivity);
    return () => {
      window.removeEventListener('kelm-overlay', onOverlay);
      window.removeEventListener('kelm-activity-open', onActivity);
    };
  }, [menuCover]);

  // "Join a class" from Home or the studio bar: Learn with its join form open.
  useEffect(() => {
    const onJoin = () =>
      void import('../Places').then((m) => {
        m.wishJoin();
        go({ kind: 'place', id: 'learn' });
      });
    window.addEventListener('kelm-want-join', onJoin);
    return () => window.removeEventListener('kelm-want-join', onJoin);
  }, []);

  useEffect(() => {
    const onNew = () => setChooser(true);
    window.addEventListener('kelm-new-session', onNew);
    return () => window.removeEventListener('kelm-new-session', onNew);
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      const a = pageKeyAction(e, {
        mac: isMac,
        browser: false,
        typing: editable(document.activeElement),
        signedIn,
        view,
        focusMode,
        escapeTaken: peek || palette || chooser || !!document.querySelector('[role=dialog],[role=menu]'),
        roomLivePane: shellHooks.roomToolInFront(),
      });
      if (e.key === 'Escape' && peek) {
        closePeek();
        e.preventDefault();
        return;
      }
      if (!a) return;
      e.preventDefault();
      // The place keys ask first while something is unsaved; the key is taken either way.
      if (anyDirty() && (a.do === 'tool' || a.do === 'home' || a.do === 'closePackage')) {
        void confirmLeave().then((yes) => yes && act(a));
        return;
      }
      act(a);
    };
    const act = (a: NonNullable<ReturnType<typeof pageKeyAction>>) => {
      switch (a.do) {
        case 'palette':
          return setPalette(true);
        case 'side':
          return toggle();
        case 'focus':
          return setFocusMode((f) => !f);
        case 'leaveFocus':
          return setFocusMode(false);
        case 'back':
          return navHooks.goHist(-1);
        case 'forward':
          return navHooks.goHist(1);
        case 'chooser':
          return setChooser(true);
        case 'shortcuts':
          return go({ kind: 'you', page: 'keys' });
        case 'ask':
          return void window.dispatchEvent(new Event('kelm-ask'));
        case 'briefs':
          return void window.dispatchEvent(new Event('kelm-briefs'));
        case 'aside':
          return void window.dispatchEvent(new Event('kelm-aside'));
        case 'text':
          return stepTextSize(a.step);
        case 'home':
          return go({ kind: 'home' });
        case 'closePackage':
          shellHooks.closePackage();
          return;
        case 'tool': {
          const t = tools[a.n - 1];
          if (t) openTool(t.id);
          return;
        }
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [signedIn, view, focusMode, peek, palette, chooser, toggle, closePeek, tools]);

  const sideShown = side.mode === 'full' && !focusMode && !side.phone;
  const sidePx = sideOpenPx(sideWidth.width, scale);
  useShellPanels(sideShown ? sidePx : 0);
  const badge = envBadge(env);
  const beta = betaShown();
  const coveredNow = view.kind === 'tool' || view.kind === 'pkg';
  const sideOpen = sideShown || peek;
  const modKey = isMac ? '⌘B' : 'Ctrl B';
  const toggleName = translate(sideShown ? 'side.hide' : 'side.show');

  const pointSide = () => {
    clearTimeout(peekTimer.current);
    if (side.phone) return;
    if (!sideShown && !focusMode) peekTimer.current = setTimeout(openPeek, PEEK_AFTER_MS);
  };
  const leaveToggle = () => {
    clearTimeout(peekTimer.current);
    if (peekCover.isOpen() && !side.phone) peekTimer.current = setTimeout(closePeek, PEEK_LEAVE_MS);
  };
  const pressToggle = () => {
    clearTimeout(peekTimer.current);
    if (side.phone) {
      if (peek) closePeek();
      else openPeek();
      return;
    }
    closePeek();
    toggle();
  };
  const choose = (v: View) => {
    closePeek();
    chooseView(v);
  };
  const chooseTool = (toolId: string) => {
    closePeek();
    openTool(toolId);
  };

  // The entry the view belongs to is marked, also for views without an entry of their own.
  const mode = currentMode();
  const selected = sideSelection(view, mode === 'teach', (v) => albumOfThread(v));
  const here = (entry: SideEntry) => `side-item${isSelected(selected, entry) ? ' is-here' : ''}`;
  const recentHere = (v: View) => {
    const e = sideSelection(v, mode === 'teach');
    return `side-item${e.kind !== 'place' && e.kind !== 'other' && isSelected(selected, e) ? ' is-here' : ''}`;
  };

  const rootStyle = { '--side-open': `${sidePx}px`, ...(sideShown && !leaving ? { '--side-w': `${sidePx}px` } : {}) } as CSSProperties;
  const classes = [
    'studio',
    'frame-new',
    `side-${sideShown ? 'full' : 'hidden'}`,
    focusMode ? 'is-focus' : '',
    coveredNow ? 'tools-up' : '',
    leaving ? 'side-leaving' : '',
    peek ? (side.phone ? 'side-drawer' : 'side-peek') : '',
    sideWidth.dragging ? 'side-dragging' : '',
  ]
    .filter(Boolean)
    .join(' ');

  // Last of the frame's effects: from here on the frame and the page around it answer keys, menus and events. The
  // page says so on its root element, for whoever drives it from outside (the GUI tests wait for it).
  useEffect(() => {
    document.documentElement.dataset.frame = 'on';
    return () => void delete document.documentElement.dataset.frame;
  }, []);

  return (
    <div ref={rootRef} className={classes} data-side={sideShown ? 'full' : 'hidden'} style={rootStyle}>
      {swipe && (
        <div className={`swipe-arrow swipe-${swipe}`} aria-hidden="true">
          {swipe === 'back' ? '←' : '→'}
        </div>
      )}
      {focusMode && <ViewAsBand floating />}
      {still && <img className="tool-still" src={still} alt="" aria-hidden="true" data-still="" style={slotBox()} />}
      <a className="skip-link" href="#kelm-main" onClick={(e) => {
        e.preventDefault();
        const main = document.getElementById('kelm-main');
        const h = main?.querySelector('h1, h2') as HTMLElement | null;
        (h ?? main)?.focus();
      }}>
        {translate('r2.skip')}
      </a>
      <header className="strip" data-drag-region="">
        <AppMenuButton />
        {signedIn && (
          <>
            <button
              type="button"
              className="strip-btn side-toggle"
              aria-pressed={sideOpen}
              aria-label={toggleName}
              title={`${toggleName} (${modKey})`}
              onPointerEnter={pointSide}
              onPointerLeave={leaveToggle}
              onClick={pressToggle}
            >
              ☰
            </button>
            <button type="button" className="strip-btn" disabled={!hist.back.length} onClick={() => navHooks.goHist(-1)}
              aria-label={translate('nav.placeBack')} title={`${translate('nav.placeBack')} (${isMac ? '⌘[' : 'Alt+←'})`}>
              ←
            </button>
            <button type="button" className="strip-btn" disabled={!hist.fwd.length} onClick={() => navHooks.goHist(1)}
              aria-label={translate('nav.placeForward')} title={`${translate('nav.placeForward')} (${isMac ? '⌘]' : 'Alt+→'})`}>
              →
            </button>
          </>
        )}
        {badge && (
          <span className="env-badge" data-drag-region="" title={badge.title}>
            {badge.text}
          </span>
        )}
        {beta && (
          <button type="button" className="beta-chip" title={`${translate('beta.line')} ${translate('beta.report')}`}
            onClick={() => window.dispatchEvent(new CustomEvent('kelm-open-lessons-at', { detail: betaReportAddress(view, state) }))}>
            {translate('beta.chip')} · {translate('beta.report')}
          </button>
        )}
        <div className="strip-title" data-drag-region="">
          {view.kind === 'signin' ? (
            <>
              <strong>{translate('signin.title')}</strong>
              <span className="strip-note">{translate('signin.note')}</span>
              <button type="button" className="pane-btn" onClick={cancelSignIn}>
                {translate('common.cancel')}
              </button>
            </>
          ) : null}
        </div>
        {!focusMode && <ViewAsBand floating={false} />}
      </header>
      {peek && side.phone && <div className="scrim" onClick={closePeek} />}
      {(sideOpen || leaving) && (
        <nav
          className="side"
          aria-label={translate('fr.side')}
          onPointerLeave={() => {
            if (peek && !side.phone) peekTimer.current = setTimeout(closePeek, PEEK_LEAVE_MS);
          }}
          onPointerEnter={() => clearTimeout(peekTimer.current)}
        >
          {/* The edge comes first, so the list of places keeps its own first and last items. */}
          {sideShown && !peek && (
            <div
              className="side-edge"
              role="separator"
              aria-orientation="vertical"
              aria-label={translate('side.width')}
              aria-valuemin={SIDE_WIDTH_MIN}
              aria-valuemax={SIDE_WIDTH_MAX}
              aria-valuenow={sideWidth.width}
              tabIndex={0}
              {...sideWidth.edge}
            />
          )}
          <button type="button" className={here({ kind: 'home' })} onClick={() => choose({ kind: 'home' })}>
            {translate('side.home')}
          </button>
          {/* The places of the mode: the learner's or the teacher's */}
          {signedIn &&
            (mode === 'learn' || mode === 'teach') &&
            (mode === 'teach' ? TEACHER_PLACES : LEARNER_PLACES).map((id) => (
              <button type="button" key={id} data-place={id} className={here({ kind: 'place', id })} onClick={() => choose({ kind: 'place', id })}>
                {placeTitle(id)}
              </button>
            ))}
          {signedIn && currentMode() === 'office' && (
            <Suspense fallback={null}>
              <OfficeSidebar view={view} choose={choose} />
            </Suspense>
          )}
          {signedIn && companionOffered(env) && (
            <button type="button" data-side="qovi" className={here({ kind: 'qovi' })} onClick={() => choose({ kind: 'qovi' })}>
              {translate('qovi.title')}
            </button>
          )}
          {(!signedIn || toolsSignedOut) && (
            <button type="button" className="side-item" data-side="signin" onClick={() => { closePeek(); startSignIn(); }}>
              {translate('home.signin')}
            </button>
          )}
          {signedIn && tools.length > 0 && (
            <>
              <h2 className="side-head">{translate('fr.tools')}</h2>
              {tools.map((t) => (
                <button
                  type="button"
                  key={t.id}
                  data-tool={t.id}
                  className={`side-item${view.kind === 'tool' && view.id === t.id ? ' is-here' : ''}`}
                  onClick={() => chooseTool(t.id)}
                >
                  {t.name}
                </button>
              ))}
            </>
          )}
          {signedIn && recents.length > 0 && (
            <>
              <h2 className="side-head">{translate('fr.recent')}</h2>
              {recents.map((r) => (
                <button type="button" key={`${r.kind}:${r.id}`} className={recentHere(r.view)} onClick={() => choose(r.view)}>
                  {titleOf(r)}
                </button>
              ))}
            </>
          )}
          <button type="button" className={`side-item${view.kind === 'you' ? ' is-here' : ''}`} onClick={() => choose({ kind: 'you', page: 'you' })}>
            {translate('you.title')}
          </button>
        </nav>
      )}
      <main id="kelm-main" tabIndex={-1} className={contentClasses({ view, signedIn, critOpen, panelFull: false })}>
        {!online && <p className="off-note" role="status">{translate('off.note')}</p>}
        {children}
      </main>
      {aside}
      {palette && <Palette tools={tools} recents={recents} onClose={() => setPalette(false)} openTool={openTool} />}
      {chooser && <Chooser recents={recents} onClose={() => setChooser(false)} onFind={() => setPalette(true)} />}
    </div>
  );
}

/** The album a thread belongs to: the brief's own, when the thread is about a brief the studio knows. */
function albumOfThread(view: View): string | null {
  if (view.thing === undefined || view.thing === null) return null;
  const thing = String(view.thing);
  return thing in studioStore.get().briefNames ? thing : null;
}

/** The still lies exactly where the tool's view was: over the slot, below the room's strip. */
function slotBox(): CSSProperties | undefined {
  const r = document.querySelector('[data-tool-slot]')?.getBoundingClientRect();
  return r ? { position: 'fixed', left: r.left, top: r.top, width: r.width, height: r.height } : undefined;
}

function cancelSignIn(): void {
  showShell().catch(() => { /* the shell view comes forward again on the next change of view */ });
  go({ kind: 'home' });
}

function betaReportAddress(view: View, state: Record<string, unknown> | null): string {
  const q = new URLSearchParams({
    from: 'app',
    v: typeof state?.version === 'string' ? state.version : '',
    where: view.kind === 'tool' && typeof view.id === 'string' ? view.id : view.kind,
  });
  return `/report-a-bug/?${q.toString()}`;
}

