// The comment thread of a pin-up: read from the server, one's own taken down, and read again when the studio bar's
// send of a comment names this pin. Comments themselves are written in the bar and go through the outbox.
import { api } from '../../frame/apiCore';
import { picturePath, type WallItem } from '../../frame/wall';

export interface PinComment {
  id: string;
  name: string;
  role: string;
  at: number;
  text: string;
  to: string;
  mine: boolean;
}

export type PinRef = Pick<WallItem, 'owner' | 'course' | 'id'>;

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/** The thread's path: the pin's own path with its last part replaced. */
export const commentsPath = (pin: PinRef) => picturePath(pin).replace(/\/picture$/, '/comments');

export function readComments(answer: unknown): PinComment[] {
  const list = answer && typeof answer === 'object' ? (answer as { comments?: unknown }).comments : null;
  return (Array.isArray(list) ? list : [])
    .filter((c): c is Record<string, unknown> => !!c && typeof c === 'object' && str(c.id) !== '')
    .map((c) => ({
      id: str(c.id),
      name: str(c.name),
      role: str(c.role),
      at: typeof c.at === 'number' ? c.at : Date.parse(str(c.at)) || 0,
      text: str(c.text),
      to: str(c.to),
      mine: c.mine === true,
    }));
}

/** Whether a "kelm-bar-sent" event is the send of a comment on this pin. */
export function sentHere(detail: unknown, pin: PinRef): boolean {
  const d = detail && typeof detail === 'object' ? (detail as { to?: unknown; pin?: unknown }) : {};
  const p = d.pin && typeof d.pin === 'object' ? (d.pin as Record<string, unknown>) : {};
  return d.to === 'comment' && p.owner === pin.owner && p.course === pin.course && p.id === pin.id;
}

export interface ThreadView {
  comments: PinComment[] | null;
  error: string;
}

/** One pin's thread: loads, takes one's own comment down, and tells its listeners of each change. */
export class PinThread {
  private v: ThreadView = { comments: null, error: '' };
  private readonly listeners = new Set<() => void>();
  private asking = 0;

  constructor(
    readonly pin: PinRef,
    private readonly call: (path: string, init?: { method: 'POST'; body: unknown }) => Promise<unknown> = (p, i) => api(p, i),
    private readonly words: (e: unknown) => string = (e) => String(e),
  ) {}

  subscribe(fn: () => void): () => void {
    this.listeners.add(fn);
    return () => void this.listeners.delete(fn);
  }

  snapshot = (): ThreadView => this.v;

  private set(patch: Partial<ThreadView>): void {
    this.v = { ...this.v, ...patch };
    for (const fn of [...this.listeners]) fn();
  }

  /** Reads the thread; an answer overtaken by a later read is dropped. */
  async load(): Promise<void> {
    const mine = ++this.asking;
    try {
      const r = await this.call(commentsPath(this.pin));
      if (mine === this.asking) this.set({ comments: readComments(r), error: '' });
    } catch (e) {
      if (mine === this.asking) this.set({ comments: this.v.comments ?? [], error: this.words(e) });
    }
  }

  /** Takes one's own comment down, then reads the thread again; a refusal is shown and changes nothing. */
  async takeDown(comment: string): Promise<boolean> {
    try {
      await this.call(`${commentsPath(this.pin)}/${encodeURIComponent(comment)}/takedown`, { method: 'POST', body: {} });
    } catch (e) {
      this.set({ error: this.words(e) });
      return false;
    }
    await this.load();
    return true;
  }
}
