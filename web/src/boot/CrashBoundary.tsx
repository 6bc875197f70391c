// Replaces a screen that failed while drawing with a recovery card; the rest of the page keeps working.
import { Component, createRef, type ErrorInfo, type ReactNode } from 'react';
import { translate } from '../i18n/lang';

export type CrashScope = 'page' | 'room' | 'frame' | 'part';

interface Props {
  scope: CrashScope;
  onError: (error: unknown, componentStack: string) => void;
  onReload?: () => void;
  onHome?: () => void;
  onReport?: () => void;
  resetKey?: unknown;
  children: ReactNode;
}

interface State {
  failed: boolean;
  n: number;
  key: unknown;
}

const LINE_KEYS: Record<CrashScope, string> = { page: 'res.page', room: 'res.room', frame: 'res.frame', part: 'res.part' };

export class CrashBoundary extends Component<Props, State> {
  override state: State = { failed: false, n: 0, key: this.props.resetKey };
  private reloadRef = createRef<HTMLButtonElement>();

  static getDerivedStateFromError(): Partial<State> {
    return { failed: true };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    if (Object.is(props.resetKey, state.key)) return null;
    return state.failed ? { key: props.resetKey, failed: false, n: state.n + 1 } : { key: props.resetKey };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    try {
      this.props.onError(error, info.componentStack ?? '');
    } catch {
      // the card must show even when reporting fails
    }
  }

  override componentDidUpdate(): void {
    if (!this.state.failed) return;
    const a = document.activeElement;
    if (!a || a === document.body || !a.isConnected) this.reloadRef.current?.focus();
  }

  override componentDidMount(): void {
    this.componentDidUpdate();
  }

  private tryAgain = () => this.setState((s) => ({ failed: false, n: s.n + 1 }));

  private run(action: (() => void) | undefined) {
    try {
      action?.();
    } catch {
      // its failure is ignored; the screen is tried again anyway
    }
    this.tryAgain();
  }

  override render(): ReactNode {
    if (!this.state.failed) return <CrashKey key={this.state.n}>{this.props.children}</CrashKey>;
    const { scope, onReload, onHome, onReport } = this.props;
    const card = (
      <section className={`v3 v3-crash${scope === 'part' ? ' is-part' : ''}`} aria-label={translate('res.title')}>
        <h2>{translate('res.title')}</h2>
        <p className="v3-crash-line" role="alert">
          {translate(LINE_KEYS[scope])}
        </p>
        <div className="v3-btns is-flush">
          <button ref={this.reloadRef} type="button" className="primary" onClick={() => (onReload ? onReload() : this.tryAgain())}>
            {translate('res.reload')}
          </button>
          {onHome && (
            <button type="button" className="pane-btn" onClick={() => this.run(onHome)}>
              {translate('res.home')}
            </button>
          )}
          {onReport && (
            <button type="button" className="sec-act" onClick={() => this.run(onReport)}>
              {translate('beta.report')}
            </button>
          )}
        </div>
      </section>
    );
    return scope === 'frame' ? (
      <div className="v3-crash-frame" data-drag-region="">
        {card}
      </div>
    ) : (
      card
    );
  }
}

function CrashKey({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
