// One poller for what is going on in courses right now: screens register interest, the poller asks the server in
// batches (or one course at a time, spread out, when the server has no batch route), backs off on failures, rests
// while the window cannot be seen, and says which courses changed through the in-page event "kelm-pulse".
import { api } from './apiCore';

export type PulseKind = 'live' | 'waiting' | 'near';
type Pair = 'live' | 'waiting';

export interface LivePulse {
  at: number;
  value: { charrette: unknown; activity: unknown; presence: unknown };
}

export const FAR_MS = 60_000;
export const FAR_JITTER_MS = 10_000;
export const NEAR_MS = 20_000;
export const NEAR_JITTER_MS = 3_000;
export const BACKOFF_CAP_MS = 300_000;
export const NEW_DELAY_MS = 2_000;
export const NEW_MIN_MS = 300;
export const BATCH = 50;
export const SINGLE_RETRY_MS = 1_800_000;
export const FRESH_MS = 15_000;
export const DIRECT_READS = 4;
export const PULSE_EVENT = 'kelm-pulse';
export const VISIBLE_EVENT = 'kelm-visible';

export interface PulseDeps {
  read: (path: string) => Promise<unknown>;
  now: () => number;
  random: () => number;
  visible: () => boolean;
  emit: (slugs: string[]) => void;
}

/** The delay before the next poll: base doubled per failure, capped, with a uniform jitter, at least 1 s. */
export function backoffDelay(base: number, jitter: number, failures: number, random: () => number = Math.random): number {
  const d = Math.min(base * 2 ** Math.min(failures, 10), BACKOFF_CAP_MS);
  return Math.max(1_000, Math.round(d + (random() * 2 - 1) * jitter));
}

const errorText = (e: unknown): string => (e instanceof Error ? e.message : String(e));
const noBatchRoute = (e: unknown) => /No such route\.? \(404\)$/.test(errorText(e));
const endsWithStatus = (e: unknown, ...codes: number[]) => codes.some((c) => errorText(e).endsWith(`(${c})`));
const LIVE_PARTS = ['charrette', 'activity', 'presence'] as const;

export class PulsePoller {
  private interests: Record<PulseKind, Map<string, number>> = { live: new Map(), waiting: new Map(), near: new Map() };
  private asked = new Set<string>();
  private fresh = new Set<string>();
  private live = new Map<string, LivePulse>();
  private waitingCache = new Map<string, unknown>();
  private knownWaiting = new Set<string>();
  private failedLive = new Set<string>();
  private failedWaiting = new Set<string>();
  private failures = 0;
  private singleSince: number | null = null;
  private busy = false;
  private lastStart = -Infinity;
  private far: ReturnType<typeof setTimeout> | null = null;
  private near: ReturnType<typeof setTimeout> | null = null;
  private newTimer: ReturnType<typeof setTimeout> | null = null;
  // The pending single requests of a poll, each with the way to count it as not sent.
  private singles = new Map<ReturnType<typeof setTimeout>, () => void>();
  private inFlight = new Map<string, Promise<LivePulse['value'] | null>>();
  private reading = 0;
  private queue: (() => void)[] = [];
  private generation = 0;
  batches = 0;
  singleRequests = 0;

  constructor(private deps: PulseDeps) {}

  // --- readers ---
  livePulse = (slug: string): LivePulse | null => this.live.get(slug) ?? null;
  waiting = (slug: string): unknown => this.waitingCache.get(slug) ?? null;
  waitingAsked = (slug: string): boolean => this.knownWaiting.has(slug);
  failed = (slug: string, kind: Pair): boolean => (kind === 'live' ? this.failedLive : this.failedWaiting).has(slug);

  /** Registers one interest; the answer removes it, at most once. */
  watch(slug: string, kind: PulseKind): () => void {
    const m = this.interests[kind];
    m.set(slug, (m.get(slug) ?? 0) + 1);
    const pair = `${kind === 'near' ? 'live' : kind}:${slug}`;
    if (!this.asked.has(pair)) {
      this.fresh.add(pair);
      if (!this.newTimer && this.deps.visible() && this.failures === 0) {
        const wait = Math.max(NEW_MIN_MS, this.lastStart + NEW_DELAY_MS - this.deps.now());
        this.newTimer = setTimeout(() => {
          this.newTimer = null;
          void this.poll('new');
        }, wait);
      }
    }
    this.schedule();
    let done = false;
    return () => {
      if (done) return;
      done = true;
      const n = (m.get(slug) ?? 1) - 1;
      if (n > 0) m.set(slug, n);
      else m.delete(slug);
      if (this.interests.near.size === 0) this.clear('near');
      if (!this.anyInterest()) this.clear('far');
    };
  }

  now(): Promise<void> {
    return this.poll('all');
  }

  visibility(): void {
    if (!this.deps.visible()) {
      this.cancelAll();
      return;
    }
    if (!this.far) void this.poll('all');
  }

  reset(): void {
    this.cancelAll();
    this.generation++;
    for (const k of Object.values(this.interests)) k.clear();
    for (const s of [this.asked, this.fresh, this.knownWaiting, this.failedLive, this.failedWaiting]) s.clear();
    this.live.clear();
    this.waitingCache.clear();
    this.inFlight.clear();
    this.failures = 0;
    this.singleSince = null;
    this.busy = false;
    this.lastStart = -Infinity;
    this.batches = 0;
    this.singleRequests = 0;
  }

  /** One course's live pulse read directly: a fresh cached value, a shared in-flight read, or a new read. */
  readLive(slug: string, force = false): Promise<LivePulse['value'] | null> {
    const cached = this.live.get(slug);
    if (!force && cached && this.deps.now() - cached.at < FRESH_MS) return Promise.resolve(cached.value);
    const running = this.inFlight.get(slug);
    if (!force && running) return running;
    const p = this.limited(() => this.deps.read(`/v1/courses/${encodeURIComponent(slug)}/pulse`))
      .then((v) => {
        const r = (v ?? {}) as Record<string, unknown>;
        const value = { charrette: r.charrette ?? null, activity: r.activity ?? null, presence: r.presence ?? null };
        this.live.set(slug, { at: this.deps.now(), value });
        this.failedLive.delete(slug);
        return value;
      })
      .finally(() => {
        if (this.inFlight.get(slug) === p) this.inFlight.delete(slug);
      });
    this.inFlight.set(slug, p);
    return p;
  }

  private limited<T>(run: () => Promise<T>): Promise<T> {
    return new Promise<void>((go) => {
      if (this.reading < DIRECT_READS) {
        this.reading++;
        go();
      } else this.queue.push(go);
    })
      .then(run)
      .finally(() => {
        const next = this.queue.shift();
        if (next) next();
        else this.reading--;
      });
  }

  private anyInterest(): boolean {
    return this.interests.live.size + this.interests.waiting.size + this.interests.near.size > 0;
  }

  private clear(which: 'far' | 'near'): void {
    const t = this[which];
    if (t) clearTimeout(t);
    this[which] = null;
  }

  private cancelAll(): void {
    this.clear('far');
    this.clear('near');
    if (this.newTimer) clearTimeout(this.newTimer);
    this.newTimer = null;
    // A poll whose requests are cancelled still ends, or the poller would stay busy for good.
    const skipped = [...this.singles.values()];
    for (const t of this.singles.keys()) clearTimeout(t);
    this.singles.clear();
    for (const skip of skipped) skip();
  }

  private schedule(): void {
    if (!this.deps.visible()) return;
    if (!this.far && this.anyInterest()) {
      this.far = setTimeout(() => {
        this.far = null;
        void this.poll('all');
      }, backoffDelay(FAR_MS, FAR_JITTER_MS, this.failures, this.deps.random));
    }
    if (!this.near && this.interests.near.size > 0) {
      this.near = setTimeout(() => {
        this.near = null;
        void this.poll('near');
      }, backoffDelay(NEAR_MS, NEAR_JITTER_MS, this.failures, this.deps.random));
    }
  }

  private async poll(kind: 'all' | 'near' | 'new'): Promise<void> {
    if (!this.deps.visible()) return;
    if (this.busy) return this.schedule();
    if (this.singleSince !== null && this.deps.now() - this.singleSince > SINGLE_RETRY_MS) this.singleSince = null;
    let live: string[] = [];
    let waiting: string[] = [];
    if (kind === 'new') {
      for (const p of this.fresh) (p.startsWith('live:') ? live : waiting).push(p.slice(p.indexOf(':') + 1));
      this.fresh.clear();
    } else if (kind === 'near') {
      live = [...this.interests.near.keys()];
    } else {
      live = [...new Set([...this.interests.live.keys(), ...this.interests.near.keys()])];
      waiting = [...this.interests.waiting.keys()];
      this.fresh.clear();
      this.clear('near');
    }
    for (const s of live) this.asked.add(`live:${s}`);
    for (const s of waiting) this.asked.add(`waiting:${s}`);
    if (!live.length && !waiting.length) return this.schedule();
    this.busy = true;
    this.lastStart = this.deps.now();
    const generation = this.generation;
    if (this.singleSince === null) await this.batched(live, waiting, generation);
    else await this.single(kind, live, waiting, generation);
    if (generation !== this.generation) return;
    this.busy = false;
    this.deps.emit([]);
    this.schedule();
  }

  private async batched(live: string[], waiting: string[], generation: number): Promise<void> {
    const slugs = [...new Set([...live, ...waiting])];
    const liveSet = new Set(live);
    const waitSet = new Set(waiting);
    for (let i = 0; i < slugs.length; i += BATCH) {
      const part = slugs.slice(i, i + BATCH);
      const l = part.filter((s) => liveSet.has(s));
      const w = part.filter((s) => waitSet.has(s));
      const query = [l.length ? `courses=${encodeURIComponent(l.join(','))}` : '', w.length ? `waiting=${encodeURIComponent(w.join(','))}` : ''].filter(Boolean).join('&');
      this.batches++;
      try {
        const answer = await this.deps.read(`/v1/pulse?${query}`);
        if (generation !== this.generation) return;
        this.applyBatch(answer);
        for (const s of w) this.knownWaiting.add(s);
      } catch (e) {
        if (generation !== this.generation) return;
        if (noBatchRoute(e)) {
          this.singleSince = this.deps.now();
          return this.single('all', live, waiting, generation);
        }
        for (const s of w) {
          this.knownWaiting.add(s);
          if (!this.waitingCache.has(s)) this.failedWaiting.add(s);
        }
        for (const s of l) if (!this.live.has(s)) this.failedLive.add(s);
        this.failures++;
        this.clear('far');
        this.clear('near');
        return;
      }
    }
    this.failures = 0;
  }

  private applyBatch(answer: unknown): void {
    const courses = ((answer as { courses?: unknown } | null)?.courses ?? {}) as Record<string, Record<string, unknown>>;
    const now = this.deps.now();
    for (const [slug, c] of Object.entries(courses)) {
      if (!c || typeof c !== 'object') continue;
      const failed = new Set(Array.isArray(c.failed) ? c.failed.map(String) : []);
      const has = (k: string) => k in c;
      if (has('charrette') || has('activity')) {
        if ((failed.has('charrette') || failed.has('activity')) && !this.live.has(slug)) this.failedLive.add(slug);
        if (!failed.has('charrette') && !failed.has('activity')) this.failedLive.delete(slug);
      }
      if (has('waiting')) {
        if (failed.has('waiting') && !this.waitingCache.has(slug)) this.failedWaiting.add(slug);
        if (!failed.has('waiting')) this.failedWaiting.delete(slug);
      }
      if (has('charrette') || has('activity') || has('presence')) {
        const before = this.live.get(slug)?.value;
        const value = Object.fromEntries(LIVE_PARTS.map((p) => [p, failed.has(p) ? (before?.[p] ?? null) : (c[p] ?? null)])) as LivePulse['value'];
        this.live.set(slug, { at: now, value });
      }
      if (has('waiting') && !failed.has('waiting')) {
        const w = c.waiting;
        const empty = w === null || w === undefined || (Array.isArray(w) && !w.length) || (typeof w === 'object' && !Array.isArray(w) && !Object.keys(w).length);
        if (empty) this.waitingCache.delete(slug);
        else this.waitingCache.set(slug, w);
      }
    }
    this.deps.emit(Object.keys(courses));
  }

  private single(kind: 'all' | 'near' | 'new', live: string[], waiting: string[], generation: number): Promise<void> {
    const jobs: (() => Promise<boolean>)[] = [
      ...live.map((s) => async () => {
        try {
          await this.readLive(s, true);
          return true;
        } catch (e) {
          if (endsWithStatus(e, 404)) return true;
          if (!this.live.has(s)) this.failedLive.add(s);
          return false;
        } finally {
          this.deps.emit([s]);
        }
      }),
      ...waiting.map((s) => async () => {
        try {
          const w = await this.deps.read(`/v1/courses/${encodeURIComponent(s)}/waiting`);
          this.waitingCache.set(s, w);
          this.failedWaiting.delete(s);
          return true;
        } catch (e) {
          if (endsWithStatus(e, 403, 404)) this.waitingCache.delete(s);
          else if (!this.waitingCache.has(s)) this.failedWaiting.add(s);
          return false;
        } finally {
          this.knownWaiting.add(s);
          this.deps.emit([s]);
        }
      }),
    ];
    const n = jobs.length;
    const span = kind === 'near' ? 20_000 : kind === 'new' ? Math.min(60_000, 500 * n) : 60_000;
    return new Promise<void>((done) => {
      let ended = 0;
      let failedAll = true;
      const finish = (ok: boolean) => {
        if (ok) failedAll = false;
        if (++ended < n) return;
        if (generation === this.generation) this.failures = failedAll ? this.failures + 1 : 0;
        done();
      };
      jobs.forEach((job, i) => {
        const t = setTimeout(() => {
          this.singles.delete(t);
          if (!this.deps.visible() || generation !== this.generation) return finish(false);
          this.singleRequests++;
          void job().then(finish);
        }, Math.round((i * span) / n));
        this.singles.set(t, () => finish(false));
      });
    });
  }
}

// The window's own minimised state arrives with "kelm-visible"; the document's hidden flag is read each time.
let minimised = false;

function pageVisible(): boolean {
  return !minimised && (typeof document === 'undefined' || !document.hidden);
}

/** The page's one poller, reading through the gateway. */
export const pulse = new PulsePoller({
  read: (path) => api(path),
  now: () => Date.now(),
  random: () => Math.random(),
  visible: pageVisible,
  emit: (slugs) => window.dispatchEvent(new CustomEvent(PULSE_EVENT, { detail: slugs })),
});

if (typeof window !== 'undefined')
  window.addEventListener(VISIBLE_EVENT, (e) => {
    const d = (e as CustomEvent<{ visible?: boolean; minimised?: boolean } | undefined>).detail;
    minimised = d?.minimised === true || d?.visible === false;
    pulse.visibility();
  });
