// One page's hold on a crit's state: polling with its waits and back-off, merging answers, the connection's health
// and sending actions one at a time. The room and the studio bar's line each keep one.
import { errorText } from '../../frame/apiCore';
import { critGone, mergeCrit, pollWait, reconnecting, type CritState } from './rules';

export interface SessionDeps {
  get: (path: string) => Promise<unknown>;
  post: (path: string, body: unknown, key: string) => Promise<unknown>;
  now: () => number;
  visible: () => boolean;
  newKey: () => string;
}

export interface SessionView {
  state: CritState | null;
  reconnecting: boolean;
  gone: boolean;
  busy: boolean;
}

// A failure as the gateway's typed error reads, "[crit-none] …" included.
const failureText = (e: unknown) => String(e).replace(/^Error: /, '');

export class CritSession {
  private state: CritState | null = null;
  private failures = 0;
  private lastGood: number | null = null;
  private gone = false;
  private busy = false;
  private polling = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private health: ReturnType<typeof setInterval> | null = null;
  private stopped = true;
  private shown: SessionView;
  private readonly listeners = new Set<() => void>();

  constructor(
    readonly address: string,
    private readonly where: 'room' | 'dock',
    private readonly deps: SessionDeps,
  ) {
    this.shown = this.view();
  }

  /** Polls at once, then by the waits; the connection's health is looked at every second. */
  start(): void {
    if (!this.stopped) return;
    this.stopped = false;
    void this.poll();
    this.health = setInterval(() => this.tell(), 1000);
  }

  stop(): void {
    this.stopped = true;
    if (this.timer !== null) clearTimeout(this.timer);
    if (this.health !== null) clearInterval(this.health);
    this.timer = this.health = null;
  }

  subscribe(fn: () => void): () => void {
    this.listeners.add(fn);
    return () => void this.listeners.delete(fn);
  }

  /** The same object until something shown changes, so React can hold it. */
  snapshot = (): SessionView => this.shown;

  /** Asks again now (the page became visible, or a send of the outbox named this crit). */
  pollNow(): void {
    if (this.stopped || this.gone) return;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    void this.poll();
  }

  /** Sends an action; its answer is merged like a poll. Refused while another action is under way. */
  async send(action: string, fields: Record<string, unknown> = {}): Promise<{ ok: true; answer: unknown } | { ok: false; error: string }> {
    if (this.busy) return { ok: false, error: 'busy' };
    this.busy = true;
    this.tell();
    try {
      const answer = await this.deps.post(this.address, { action, ...fields }, this.deps.newKey());
      this.take(answer);
      return { ok: true, answer };
    } catch (e) {
      return { ok: false, error: errorText(e) };
    } finally {
      this.busy = false;
      this.tell();
    }
  }

  private view(): SessionView {
    return { state: this.state, reconnecting: reconnecting(this.where, this.failures, this.lastGood, this.deps.now()), gone: this.gone, busy: this.busy };
  }

  private tell(): void {
    const next = this.view();
    const s = this.shown;
    if (next.state === s.state && next.reconnecting === s.reconnecting && next.gone === s.gone && next.busy === s.busy) return;
    this.shown = next;
    for (const fn of [...this.listeners]) fn();
  }

  private take(answer: unknown): void {
    this.state = mergeCrit(this.state, answer);
    this.failures = 0;
    this.lastGood = this.deps.now();
  }

  private async poll(): Promise<void> {
    if (this.polling) return;
    this.polling = true;
    const held = this.state;
    try {
      const answer = await this.deps.get(held ? `${this.address}?since=${held.v}` : this.address);
      if (this.stopped) return;
      this.take(answer);
    } catch (e) {
      if (this.stopped) return;
      if (critGone(failureText(e))) {
        this.gone = true;
        this.tell();
        this.stop();
        return;
      }
      this.failures += 1;
    } finally {
      this.polling = false;
    }
    this.tell();
    if (this.stopped) return;
    const wait = pollWait(this.where, this.deps.visible(), this.state?.phase ?? null, this.failures);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.poll();
    }, wait);
  }
}
