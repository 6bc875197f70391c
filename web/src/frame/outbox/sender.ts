// The page side of the outbox: the person's items for the screens, and the loop that claims each due item,
// delivers it by its route and then finishes it, retries it later or stops it for good.
import { rec, ROUTES, type OutboxItem, type PageEvent } from './routes';
import { toApiError, type ApiError } from '../apiCore';

/** The core's outbox, as the client reaches it. */
export interface OutboxCore {
  outboxList: (user: string) => Promise<unknown>;
  outboxClaim: (user: string, id: string) => Promise<unknown>;
  outboxDone: (user: string, id: string) => Promise<unknown>;
  outboxRelease: (user: string, id: string, item: unknown) => Promise<unknown>;
  outboxPut: (user: string, id: string, item: unknown) => Promise<unknown>;
  outboxTake: (user: string, id: string) => Promise<unknown>;
}

export interface SenderDeps {
  core: OutboxCore;
  /** Posts to the course server through the page's `api()`, with the send's idempotency key. */
  post: (path: string, body: unknown, key?: string) => Promise<unknown>;
  now: () => number;
  uuid: () => string;
  /** Sends a window event of the page. */
  emit: (event: PageEvent) => void;
  /** The online tracker's look at a failure (it marks the app offline for a lost connection). */
  failed: (error: unknown) => void;
}

const FIRST_WAIT = 7000;
const SCHEDULE_MS = 250;
const REPEAT_MS = 1000;
const BACKOFF_BASE = 5000;
const BACKOFF_MAX = 120_000;
const RETRIED_STATUSES = new Set([401, 408, 409, 429]);

/** A failure stops an item when the server refused it for good: a 4xx status other than the retried ones. */
export function stopsItem(error: ApiError): boolean {
  const status = error.kind === 'http' ? error.status : null;
  return status !== null && status >= 400 && status <= 499 && !RETRIED_STATUSES.has(status);
}

/** Wait before attempt number `tries` + 1, after `tries` failed ones. */
export function backoff(tries: number): number {
  return Math.min(BACKOFF_MAX, BACKOFF_BASE * 2 ** (tries - 1));
}


function withoutState(item: OutboxItem): OutboxItem {
  const { state: _state, ...rest } = item;
  return rest;
}

function isListed(v: unknown): v is OutboxItem {
  const r = rec(v);
  return typeof r.id === 'string' && typeof r.to === 'string' && typeof r.due === 'number';
}

export function isDue(item: OutboxItem, now: number): boolean {
  if (item.stopped || item.state === 'sending' || now < item.due) return false;
  return !item.next || now >= item.next;
}

export function randomOutboxId(random: () => number = Math.random): string {
  const hex = () => Math.floor(random() * 16).toString(16);
  return 'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.replace(/[xy]/g, (c) => (c === 'x' ? hex() : '89ab'[Math.floor(random() * 4)]!));
}

export function platformOutboxId(): string {
  const c = typeof crypto !== 'undefined' ? crypto : undefined;
  return typeof c?.randomUUID === 'function' ? c.randomUUID().toLowerCase() : randomOutboxId();
}

export type OutboxSender = ReturnType<typeof createOutboxSender>;

export function createOutboxSender(deps: SenderDeps) {
  let person: string | null = null;
  let items: OutboxItem[] = [];
  let online = true;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let running = false;
  const watchers = new Set<() => void>();
  const sentListeners = new Set<(id: string) => void>();
  const stoppedListeners = new Set<(item: OutboxItem) => void>();

  const each = <A>(set: Set<(a: A) => void>, arg: A) => {
    for (const fn of [...set]) {
      try {
        fn(arg);
      } catch {
        // one listener's failure must not keep the others or the loop from going on
      }
    }
  };
  const tell = () => each(watchers as Set<(a: void) => void>, undefined);
  const listener = <A>(set: Set<(a: A) => void>) => (fn: (a: A) => void) => {
    set.add(fn);
    return () => void set.delete(fn);
  };

  function cancel(): void {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  function schedule(ms = SCHEDULE_MS): void {
    cancel();
    timer = setTimeout(() => void run(), ms);
  }

  async function refresh(): Promise<void> {
    const p = person;
    if (!p) {
      items = [];
      tell();
      return;
    }
    let listed: unknown;
    try {
      listed = await deps.core.outboxList(p);
    } catch {
      listed = [];
    }
    if (person !== p) return;
    items = Array.isArray(listed) ? listed.filter(isListed) : [];
    tell();
  }

  const ignore = (p: Promise<unknown>) => p.catch(() => { /* a release or clean-up that fails leaves the item to the next round, which claims it again */ });

  async function sendOne(p: string, listed: OutboxItem): Promise<void> {
    if (person !== p) return;
    let claimed: unknown;
    try {
      claimed = await deps.core.outboxClaim(p, listed.id);
    } catch {
      claimed = null;
    }
    if (typeof claimed !== 'string') return;
    let item: OutboxItem;
    try {
      const parsed: unknown = JSON.parse(claimed);
      if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) throw new Error('not an object');
      item = parsed as OutboxItem;
    } catch {
      await ignore(deps.core.outboxDone(p, listed.id));
      return;
    }
    const route = Object.hasOwn(ROUTES, item.to) ? ROUTES[item.to] : undefined;
    const step: Record<string, unknown> = { ...rec(item.step) };
    if (person !== p) {
      await ignore(deps.core.outboxRelease(p, item.id, withoutState(item)));
      return;
    }
    try {
      if (!route) throw new Error('this destination has no route yet');
      const answer = await route.send({
        item,
        step,
        addStep: (done) => Object.assign(step, done),
        post: (path, body, key) => deps.post(path, body, key),
      });
      await deps.core.outboxDone(p, item.id);
      for (const event of route.after(item, answer)) deps.emit(event);
      each(sentListeners, item.id);
    } catch (e) {
      await failed(p, item, step, e);
    }
  }

  async function failed(p: string, item: OutboxItem, step: Record<string, unknown>, e: unknown): Promise<void> {
    try {
      deps.failed(e);
    } catch {
      // the tracker's own trouble does not change what happens to the item
    }
    const error = toApiError(e);
    const stopped = stopsItem(error);
    const tries = (typeof item.tries === 'number' ? item.tries : 0) + 1;
    const { state: _state, next: _next, stopped: _stopped, ...rest } = item;
    const record: OutboxItem = { ...rest, step, tries, error: error.message };
    if (stopped) record.stopped = true;
    else record.next = deps.now() + backoff(tries);
    await ignore(deps.core.outboxRelease(p, item.id, record));
    if (stopped) each(stoppedListeners, record);
    if (error.kind === 'signed_out') setOutboxUser(null);
  }

  async function run(): Promise<void> {
    cancel();
    if (!person) return;
    if (running) {
      schedule();
      return;
    }
    running = true;
    try {
      await refresh();
      const p = person;
      if (online && p) {
        const now = deps.now();
        for (const item of items.filter((i) => isDue(i, now))) {
          if (person !== p) break;
          await sendOne(p, item);
        }
      }
      if (p && items.length > 0) await refresh();
    } finally {
      running = false;
    }
    // A run asked for meanwhile is already pending and sooner.
    if (person && timer === null && items.some((i) => !i.stopped)) timer = setTimeout(() => void run(), REPEAT_MS);
  }

  function setOutboxUser(name: string | null): void {
    const next = name || null;
    if (next === person) return;
    person = next;
    items = [];
    cancel();
    tell();
    if (person) schedule();
  }

  function setOutboxOnline(flag: boolean): void {
    const back = flag && !online;
    online = flag;
    if (back && person) schedule();
  }

  function newOutboxItem(to: string, toLabel: string, text: string, about: string | null, body: unknown, id?: string, now?: number): OutboxItem {
    const at = now ?? deps.now();
    return { id: id ?? deps.uuid(), to, toLabel, text, about, at, due: at + FIRST_WAIT, body, tries: 0 };
  }

  async function putInOutbox(item: OutboxItem): Promise<void> {
    const p = person;
    if (!p) throw new Error('signed-out');
    await deps.core.outboxPut(p, item.id, withoutState(item));
    await refresh();
    schedule();
  }

  async function takeFromOutbox(id: string): Promise<boolean> {
    const p = person;
    if (!p) return false;
    const taken = await deps.core.outboxTake(p, id);
    await refresh();
    return taken === true;
  }

  return {
    newOutboxItem,
    newOutboxId: deps.uuid,
    putInOutbox,
    takeFromOutbox,
    outboxItems: (): readonly OutboxItem[] => items,
    watchOutbox: listener(watchers as Set<(a: void) => void>) as (fn: () => void) => () => void,
    onOutboxSent: listener(sentListeners),
    onOutboxStopped: listener(stoppedListeners),
    setOutboxUser,
    setOutboxOnline,
    outboxUser: () => person,
  };
}
