// Class activities and the charrette: the per-course activity cache with the server's clock, times left, sketch
// rounds, the exquisite corpse's next slot, the word chain's prompt, the wall's shuffle and the kolam board's guides.

export type ActivityKind = 'sketch' | 'corpse' | 'words' | 'jugaad' | 'kolam' | 'walk';

export interface Activity {
  kind: ActivityKind;
  mode: 'live' | 'anytime';
  start: number;
  end: number;
  round?: number;
  gap?: number;
  rounds?: number;
  parts?: number;
  unfolded?: boolean;
  object?: string;
  group?: 'class' | 'teams' | 'mixed';
  groups?: { id: string; name: string }[];
  byName?: string;
}

export interface ActivityItem {
  id: string | number;
  kind: string;
  g?: string;
  byName?: string;
  mine?: boolean;
  gone?: boolean;
  round?: number;
  fig?: number;
  part?: number;
  text?: string;
  to?: string | number;
}

export interface ActivityAnswer {
  activity?: Activity | null;
  items?: ActivityItem[];
  mine?: { g: string; name: string; members?: string[] } | null;
  here?: { count: number; names: string[] } | null;
  role?: 'instructor' | 'student';
  now?: number;
}

export interface Cached {
  answer: ActivityAnswer;
  /** Server seconds minus local seconds. */
  skew: number;
  at: number;
}

export const CACHE_MS = 15_000;

/**
 * The activity of each course, kept for 15 s. Reads of one course at once share one request; a failed read keeps
 * the last value; every good read tells the page with `kelm-activity`.
 */
export class ActivityCache {
  private kept = new Map<string, Cached>();
  private pending = new Map<string, Promise<Cached | null>>();

  constructor(
    private readonly fetch: (slug: string) => Promise<ActivityAnswer>,
    private readonly clock: () => number = Date.now,
    private readonly tell: (slug: string) => void = (slug) => window.dispatchEvent(new CustomEvent('kelm-activity', { detail: slug })),
  ) {}

  get(slug: string): Cached | null {
    return this.kept.get(slug) ?? null;
  }

  read(slug: string, force = false): Promise<Cached | null> {
    const have = this.kept.get(slug);
    if (!force && have && this.clock() - have.at < CACHE_MS) return Promise.resolve(have);
    const running = this.pending.get(slug);
    if (running) return running;
    const p = this.fetch(slug)
      .then((answer) => {
        const at = this.clock();
        const skew = typeof answer.now === 'number' ? answer.now - at / 1000 : (have?.skew ?? 0);
        const c = { answer, skew, at };
        this.kept.set(slug, c);
        this.tell(slug);
        return c;
      })
      .catch(() => this.kept.get(slug) ?? null)
      .finally(() => this.pending.delete(slug));
    this.pending.set(slug, p);
    return p;
  }
}

/** Seconds left until `end` (Unix seconds) on the server's clock. */
export const secondsLeft = (end: number, nowMs: number, skew: number): number => Math.max(0, Math.round(end - (nowMs / 1000 + skew)));

/** Time left as h:mm:ss from an hour up, mm:ss below. */
export function clockText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  const two = (n: number) => String(n).padStart(2, '0');
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return h ? `${h}:${two(m)}:${two(s % 60)}` : `${two(m)}:${two(s % 60)}`;
}

export const isOpen = (a: Pick<Activity, 'end'>, nowMs: number, skew: number): boolean => nowMs / 1000 + skew < a.end;

/** A live sketch activity at a moment: the current round (from 0) and whether it still takes drawings. */
export function sketchRound(a: Pick<Activity, 'start' | 'round' | 'gap' | 'rounds'>, nowSec: number, moreTime: boolean): { index: number; open: boolean; left: number } {
  const round = a.round ?? 60;
  const gap = a.gap ?? 0;
  const slot = round + gap;
  const elapsed = nowSec - a.start;
  const index = Math.floor(elapsed / slot);
  const inSlot = elapsed - index * slot;
  const extra = moreTime ? Math.min(gap, round / 2) : 0;
  const within = index >= 0 && index < (a.rounds ?? 5);
  return { index, open: within && inSlot < round + extra, left: Math.max(0, round + extra - inSlot) };
}

/** An anytime round's length in seconds: 1.5 times as long for a person whose looks ask for more time. */
export const anytimeRound = (round: number, moreTime: boolean): number => (moreTime ? round * 1.5 : round);

/** The exquisite corpse slot a student draws next in their group: figure and part (from 0). */
export function corpseSlot(items: ActivityItem[], group: string, parts = 3): { fig: number; part: number } {
  // a part taken back keeps its place: the figure shows it as taken back
  const mineGroup = items.filter((i) => i.kind === 'part' && i.g === group && typeof i.fig === 'number');
  const figs = [...new Set(mineGroup.map((i) => i.fig!))].sort((a, b) => a - b);
  for (const fig of figs) {
    const got = mineGroup.filter((i) => i.fig === fig).sort((a, b) => (a.part ?? 0) - (b.part ?? 0));
    if (got.length >= parts) continue;
    if (got.at(-1)?.mine) continue;
    return { fig, part: got.length };
  }
  return { fig: figs.length ? figs.at(-1)! + 1 : 0, part: 0 };
}

/** The word chain's prompt for the next word. */
export function chainPrompt(last: string | null): { key: 'act.chainStart' } | { key: 'act.chainLetter'; c: string } | { key: 'act.chainFrom'; word: string } {
  const w = (last ?? '').trim();
  if (!w) return { key: 'act.chainStart' };
  const c = w.at(-1)!;
  return /[A-Za-z]/.test(c) ? { key: 'act.chainLetter', c: c.toUpperCase() } : { key: 'act.chainFrom', word: w };
}

/** The wall in its shuffled order, fixed by one seed drawn when the view opens. */
export function shuffled<T extends { id: string | number }>(items: T[], seed: number): T[] {
  const rank = (id: string | number) => {
    const n = typeof id === 'number' ? id : Number(id) || [...String(id)].reduce((h, ch) => (h * 31 + ch.charCodeAt(0)) % 1_000_003, 7);
    const x = Math.sin(n * 9301 + seed * 49297);
    return x - Math.floor(x);
  };
  return [...items].sort((a, b) => rank(a.id) - rank(b.id));
}

// --- the kolam board ---

export type Guides = 'mirror4' | 'mirror2' | 'turn4' | 'none';
export type Point = [number, number];
export const KOLAM_SIZE = 720;

/** A stroke and its repeats under the guides, about the board's centre. */
export function kolamCopies(stroke: Point[], guides: Guides, size = KOLAM_SIZE): Point[][] {
  const c = size / 2;
  const map = (f: (x: number, y: number) => Point) => stroke.map(([x, y]) => f(x, y));
  const mirrorX = (x: number, y: number): Point => [2 * c - x, y];
  const mirrorY = (x: number, y: number): Point => [x, 2 * c - y];
  const turn = (x: number, y: number): Point => [c - (y - c), c + (x - c)]; // a quarter turn
  switch (guides) {
    case 'mirror2':
      return [stroke, map(mirrorX)];
    case 'mirror4':
      return [stroke, map(mirrorX), map(mirrorY), map((x, y) => [2 * c - x, 2 * c - y])];
    case 'turn4': {
      const out = [stroke];
      for (let k = 1; k < 4; k++) out.push(out[k - 1]!.map(([x, y]) => turn(x, y)));
      return out;
    }
    default:
      return [stroke];
  }
}

/** The dots of an n × n grid on the board. */
export function kolamDots(n: number, size = KOLAM_SIZE): Point[] {
  const step = size / (n + 1);
  const out: Point[] = [];
  for (let r = 1; r <= n; r++) for (let col = 1; col <= n; col++) out.push([col * step, r * step]);
  return out;
}

/** Adds a pointer position to a stroke only after a move of at least 3 units. */
export function addPoint(stroke: Point[], p: Point): Point[] {
  const last = stroke.at(-1);
  if (last && Math.hypot(p[0] - last[0], p[1] - last[1]) < 3) return stroke;
  return [...stroke, p];
}

// --- the charrette ---

export interface Charrette {
  brief: string;
  end: number;
  myEnd?: number | null;
  byName?: string;
}

/** Seconds left of a charrette for this person (their own later end when they have extra time). */
export const charretteLeft = (c: Charrette, nowMs: number, skew: number): number => secondsLeft(c.myEnd ?? c.end, nowMs, skew);

/** The course room's chip turns late in the last five minutes. */
export const charretteLate = (left: number): boolean => left <= 300;
