// The page's only road to the core. The core's message handler lives in a script world that frames cannot
// reach, so the page speaks to it through CustomEvents on `document` whose details are JSON texts.

export type EventHandler = (event: CoreEvent) => void;

export interface CoreEvent {
  event: string;
  id: number;
  payload: unknown;
}

export interface Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;
  toJSON(): string;
}

/** What sits under the adapter; tests replace it with their own. */
export interface Bridge {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: EventHandler): Promise<() => void>;
  channel<T>(): Channel<T>;
}

function parseDetail(e: Event): Record<string, unknown> | null {
  const detail = (e as CustomEvent).detail;
  if (typeof detail !== 'string') return null;
  try {
    const v: unknown = JSON.parse(detail);
    return v !== null && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

function newCallId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

// A listener's failure must not stop the others, yet must still reach the page's error listeners.
function runSafely(fn: () => void): void {
  try {
    fn();
  } catch (err) {
    setTimeout(() => {
      throw err;
    }, 0);
  }
}

export function makeDomBridge(doc: Document = document): Bridge {
  const waiting = new Map<string, { resolve: (v: unknown) => void; reject: (e: unknown) => void }>();
  const handlers = new Map<string, Set<EventHandler>>();
  const channels = new Map<number, Channel<unknown>>();
  let eventSeq = 0;
  let channelSeq = 0;

  doc.addEventListener('kelm:reply', (e) => {
    const d = parseDetail(e);
    if (!d || typeof d.id !== 'string') return;
    const call = waiting.get(d.id);
    if (!call) return;
    waiting.delete(d.id);
    if (d.ok === true) call.resolve(d.value === undefined ? null : d.value);
    // A typed failure arrives as its record; every other failure as the core's text.
    else call.reject(d.error !== null && typeof d.error === 'object' ? d.error : String(d.error ?? 'unknown error'));
  });

  doc.addEventListener('kelm:event', (e) => {
    const d = parseDetail(e);
    if (!d || typeof d.event !== 'string') return;
    const set = handlers.get(d.event);
    if (!set) return;
    const ev: CoreEvent = { event: d.event, id: ++eventSeq, payload: d.payload === undefined ? null : d.payload };
    for (const h of [...set]) runSafely(() => h(ev));
  });

  doc.addEventListener('kelm:channel', (e) => {
    const d = parseDetail(e);
    if (!d || typeof d.id !== 'number') return;
    const ch = channels.get(d.id);
    if (ch) runSafely(() => ch.onmessage(d.message === undefined ? null : d.message));
  });

  return {
    invoke(cmd, args) {
      return new Promise((resolve, reject) => {
        const id = newCallId();
        waiting.set(id, { resolve, reject });
        try {
          // The arguments' JSON text travels after a newline, so that nothing on the way has to write it again.
          const text = JSON.stringify(args === undefined ? {} : args) ?? '{}';
          const detail = `${JSON.stringify({ id, cmd })}\n${text}`;
          doc.dispatchEvent(new CustomEvent('kelm:invoke', { detail }));
        } catch (err) {
          waiting.delete(id);
          reject(err instanceof Error ? err.message : String(err));
        }
      });
    },
    listen(event, handler) {
      let set = handlers.get(event);
      if (!set) handlers.set(event, (set = new Set()));
      set.add(handler);
      return Promise.resolve(() => {
        handlers.get(event)?.delete(handler);
      });
    },
    channel<T>() {
      const id = ++channelSeq;
      const ch: Channel<T> = {
        id,
        onmessage: () => {},
        toJSON: () => `__CHANNEL__:${id}`,
      };
      channels.set(id, ch as Channel<unknown>);
      return ch;
    },
  };
}
