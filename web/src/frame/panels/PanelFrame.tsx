// The frame every panel of the page is drawn in: its controls, its width, its trip into a window of its own and back.
import './own.css';
import { Component, useEffect, useRef, useState, type CSSProperties, type ErrorInfo, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from 'react';
import { macKeys } from '../../platform';
import { translate } from '../../i18n/lang';
import { FocusReturn, MoreMenu, type MenuItem } from '../kit3';
import { LEAST_WIDTH, NARROW, greatestWidth, panelSlot, type PanelAction, type PanelKind } from './panelModel';
import { panels, usePanel, type Panels, type PanelView } from './panelStore';
import { closePanelWindow, focusPanelWindow, openPanelWindow, panelKindLabel, type PanelWindowRequest } from './panelWindows';

export type PanelControl = 'close' | 'window' | 'full' | 'wider';

export interface PanelFrameProps {
  kind: PanelKind;
  scope?: string | null;
  title?: string;
  head?: ReactNode;
  className?: string;
  /** Supplies the request with which the panel goes into a window of its own. */
  own?: () => PanelWindowRequest | null;
  /** May take over an action; true means it did. */
  act?: (action: PanelAction) => boolean;
  onWindow?: () => void;
  onRetry?: () => void;
  onError?: (error: unknown, componentStack: string) => void;
  label?: string;
  /** The place a panel filling the window returns to. */
  from?: string;
  mask?: Partial<Record<PanelControl, boolean>>;
  panels?: Panels;
  children?: ReactNode;
}

const withKeys = (label: string, keys: string) => `${label} (${macKeys(keys)})`;

export function PanelFrame(props: PanelFrameProps) {
  const { kind, scope, title, head, className, own, act, onWindow, label, from, mask } = props;
  const p = props.panels ?? panels;
  const slot = panelSlot(kind, scope);
  const v = usePanel(slot, p);
  const name = title || panelKindLabel(kind);

  const run = async (action: PanelAction) => {
    if (act?.(action)) return;
    if (action.t !== 'window') {
      p.dispatch(slot, action);
      return;
    }
    const req = own?.();
    if (req && (await openPanelWindow(req, p))) {
      p.dispatch(slot, { t: 'window' });
      onWindow?.();
    }
  };

  if (!v || v.state === 'closed') return null;
  const shown = v.shown;
  const style = { '--pf-w': `${v.column}px` } as CSSProperties;
  const bringBack = () => {
    closePanelWindow(kind, scope);
    p.markWindow(slot, false);
    p.dispatch(slot, { t: 'windowClosed' });
  };
  return (
    <>
      {shown === 'sheet' && <div className="pframe-scrim" onClick={() => void run({ t: 'close' })} />}
      <aside
        className={`pframe is-${shown}${className ? ` ${className}` : ''}`}
        data-kind={kind}
        data-state={v.state}
        data-shown={shown}
        aria-label={label || title || panelKindLabel(kind)}
        style={style}
        onFocus={() => p.setFocus(slot)}
        onPointerDown={() => p.setFocus(slot)}
      >
        <PanelHost slot={slot} kind={kind} panels={p} />
        {shown === 'side' && !v.policy.fixed && <WidthSeparator slot={slot} name={name} width={v.width} panels={p} />}
        <header className="pframe-head">
          {shown === 'full' && from && (
            <button type="button" className="pframe-back" onClick={() => void run({ t: v.policy.full === 'may' ? 'full' : 'close' })}>
              {translate('fr.backTo', { place: from })}
            </button>
          )}
          {head ?? <h2 className="pframe-title">{name}</h2>}
          <Controls name={name} view={v} narrow={p.store.get().env.viewport < NARROW} mask={mask} canOwn={!!own} run={(a) => void run(a)} />
        </header>
        <div className="pframe-body">
          {v.inWindow || v.state === 'window' ? (
            <PanelAway name={name} show={() => focusPanelWindow(kind, scope)} back={bringBack} />
          ) : (
            <PanelBoundary name={name} onRetry={props.onRetry} onError={props.onError}>
              {props.children}
            </PanelBoundary>
          )}
        </div>
      </aside>
    </>
  );
}

/** What stays in the page while a panel is in a window of its own: where it went, showing it, bringing it back. */
export function PanelAway({ name, show, back }: { name: string; show: () => void; back: () => void }) {
  return (
    <div className="pframe-away" role="status" data-panel-away>
      <p>{translate('fr.away', { name })}</p>
      <button type="button" onClick={show}>
        {translate('fr.awayShow')}
      </button>
      <button type="button" className="link" onClick={back}>
        {translate('fr.awayBack')}
      </button>
    </div>
  );
}

/** Marks the slot as drawn while the frame is there, and puts the focus back where it was when it goes. */
function PanelHost({ slot, kind, panels: p }: { slot: string; kind: PanelKind; panels: Panels }) {
  useEffect(() => p.host(slot), [slot, p]);
  return (
    <FocusReturn
      fallback={() =>
        document.querySelector<HTMLElement>(`[data-panel-opener="${kind}"]`) ??
        document.querySelector<HTMLElement>('#kelm-main button') ??
        document.getElementById('kelm-main')
      }
    />
  );
}

function Controls({
  name,
  view,
  narrow,
  mask,
  canOwn,
  run,
}: {
  name: string;
  view: PanelView;
  narrow: boolean;
  mask?: Partial<Record<PanelControl, boolean>>;
  canOwn: boolean;
  run: (a: PanelAction) => void;
}) {
  const on = (c: PanelControl) => view.controls[c] && mask?.[c] !== false;
  const full = view.state === 'full';
  const wide = view.state === 'wide';
  const fullLabel = translate(full ? 'fr.leaveFull' : 'fr.full');
  const showWindow = on('window') && canOwn;
  const more: MenuItem[] = [];
  if (narrow && on('full')) more.push({ label: withKeys(fullLabel, 'Ctrl+Shift+Enter'), action: () => run({ t: 'full' }) });
  if (narrow && showWindow) more.push({ label: translate('fr.window'), action: () => run({ t: 'window' }), kind: 'panel' });
  return (
    <div className="pframe-controls" role="group" aria-label={translate('fr.controls', { name })}>
      {more.length > 0 && <MoreMenu label={translate('fr.more')} title={translate('fr.more')} items={more} />}
      {!narrow && on('wider') && (
        <button type="button" aria-pressed={wide} onClick={() => run({ t: 'wider' })}>
          {translate(wide ? 'fr.toSide' : 'fr.wider')}
        </button>
      )}
      {!narrow && on('full') && (
        <button type="button" aria-pressed={full} title={withKeys(fullLabel, 'Ctrl+Shift+Enter')} onClick={() => run({ t: 'full' })}>
          {fullLabel}
        </button>
      )}
      {!narrow && showWindow && (
        <button type="button" onClick={() => run({ t: 'window' })}>
          {translate('fr.window')}
        </button>
      )}
      {on('close') && (
        <button type="button" className="pframe-close" aria-label={translate('fr.close')} title={withKeys(translate('fr.close'), 'Ctrl+\\')} onClick={() => run({ t: 'close' })}>
          ✕
        </button>
      )}
    </div>
  );
}

function overlay(open: boolean): void {
  window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src: 'panel-resize', open } }));
}

function WidthSeparator({ slot, name, width, panels: p }: { slot: string; name: string; width: number; panels: Panels }) {
  const drag = useRef<{ x: number; w: number } | null>(null);
  const [, redraw] = useState(0);
  const env = p.store.get().env;
  const end = () => {
    if (!drag.current) return;
    drag.current = null;
    document.documentElement.classList.remove('panel-dragging');
    overlay(false);
    redraw((n) => n + 1);
  };
  useEffect(() => end, []);
  const onKey = (e: ReactKeyboardEvent) => {
    const step = e.shiftKey ? 64 : 16;
    const action: PanelAction | null =
      e.key === 'Home'
        ? { t: 'resize', width: LEAST_WIDTH }
        : e.key === 'End'
          ? { t: 'resize', width: greatestWidth(env) }
          : e.key === 'ArrowLeft'
            ? { t: 'resizeBy', by: step }
            : e.key === 'ArrowRight'
              ? { t: 'resizeBy', by: -step }
              : null;
    if (!action) return;
    e.preventDefault();
    p.dispatch(slot, action);
  };
  return (
    <div
      className="pframe-sep"
      role="separator"
      tabIndex={0}
      aria-orientation="vertical"
      aria-label={translate('fr.sep', { name })}
      title={translate('fr.sepTip')}
      aria-valuemin={LEAST_WIDTH}
      aria-valuemax={greatestWidth(env)}
      aria-valuenow={width}
      onKeyDown={onKey}
      onDoubleClick={() => p.dispatch(slot, { t: 'resetWidth' })}
      onPointerDown={(e) => {
        if (e.button > 0) return;
        e.preventDefault();
        (e.currentTarget as Element).setPointerCapture?.(e.pointerId);
        drag.current = { x: e.clientX, w: width };
        document.documentElement.classList.add('panel-dragging');
        overlay(true);
      }}
      onPointerMove={(e) => {
        const d = drag.current;
        if (d) p.dispatch(slot, { t: 'resize', width: d.w + (d.x - e.clientX) });
      }}
      onPointerUp={end}
      onPointerCancel={end}
    />
  );
}

interface BoundaryProps {
  name: string;
  onRetry?: () => void;
  onError?: (error: unknown, componentStack: string) => void;
  children?: ReactNode;
}

class PanelBoundary extends Component<BoundaryProps, { failed: boolean; n: number }> {
  override state = { failed: false, n: 0 };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    try {
      this.props.onError?.(error, info.componentStack ?? '');
    } catch {
      // the card shows all the same
    }
  }

  private retry = () => {
    try {
      this.props.onRetry?.();
    } catch {
      // drawn anew all the same
    }
    this.setState((s) => ({ failed: false, n: s.n + 1 }));
  };

  override render(): ReactNode {
    if (!this.state.failed) return <PanelContent key={this.state.n}>{this.props.children}</PanelContent>;
    return (
      <div className="pframe-failed" role="alert">
        <p>{translate('fr.failed', { name: this.props.name })}</p>
        <p>{translate('fr.failedBody')}</p>
        <button type="button" onClick={this.retry}>
          {translate('fr.retry')}
        </button>
      </div>
    );
  }
}

function PanelContent({ children }: { children?: ReactNode }) {
  return <>{children}</>;
}
