// A course's class wall: its items read from the server's answer, the New marks against the last visit, and the
// pictures of its pins, each fetched once (a failed one again on the next refresh, never two at a time).
import { api } from '../../frame/apiCore';

export interface WallItem {
  owner: string;
  id: string;
  course: string;
  title: string;
  byName: string;
  at: number;
  wallAt: number;
  kind: 'pin' | 'note';
  text: string;
}

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : typeof v === 'string' && v && !Number.isNaN(Date.parse(v)) ? Date.parse(v) : 0);

/** The wall's items and the person's role there, from the server's answer. */
export function readWall(answer: unknown, course: string): { items: WallItem[]; instructor: boolean } {
  const a = answer && typeof answer === 'object' ? (answer as Record<string, unknown>) : {};
  const items = (Array.isArray(a.items) ? a.items : [])
    .filter((x): x is Record<string, unknown> => !!x && typeof x === 'object')
    .map((x) => ({
      owner: str(x.owner),
      id: str(x.id),
      course: str(x.course) || course,
      title: str(x.title),
      byName: str(x.byName),
      at: num(x.at),
      wallAt: num(x.wallAt),
      kind: x.kind === 'note' ? ('note' as const) : ('pin' as const),
      text: str(x.text),
    }));
  return { items, instructor: a.role === 'instructor' };
}

export const wallKey = (i: Pick<WallItem, 'owner' | 'course' | 'id'>) => `${i.owner}/${i.course}/${i.id}`;

/** The local-storage key of the last visit to a wall. */
export const seenKey = (user: string, course: string, charrette?: string) => `kelm-wall-seen:${user}:${course}${charrette ? `:${charrette}` : ''}`;

/** Whether an item is new since the last visit; nothing is new on a first visit. */
export const isNew = (i: Pick<WallItem, 'at' | 'wallAt'>, lastSeen: number | null) => lastSeen !== null && (i.at > lastSeen || i.wallAt > lastSeen);

export function readSeen(key: string): number | null {
  try {
    const v = Number(localStorage.getItem(key));
    return localStorage.getItem(key) !== null && Number.isFinite(v) ? v : null;
  } catch {
    return null;
  }
}

export function writeSeen(key: string, at: number): void {
  try {
    localStorage.setItem(key, String(at));
  } catch {
    // a wall visit that cannot be kept marks nothing new next time
  }
}

export const picturePath = (i: Pick<WallItem, 'owner' | 'course' | 'id'>) =>
  `/v1/pins/${encodeURIComponent(i.owner)}/${encodeURIComponent(i.course)}/${encodeURIComponent(i.id)}/picture`;

/** Fetches pin pictures as data addresses: each once, a few at a time; a failure may be asked again later. */
export class PictureShelf {
  private readonly got = new Map<string, string>();
  private readonly asking = new Set<string>();
  private queue: WallItem[] = [];
  private running = 0;
  private readonly listeners = new Set<() => void>();
  version = 0;

  constructor(
    private readonly fetch: (path: string) => Promise<unknown> = (p) => api(p),
    private readonly atOnce = 4,
  ) {}

  subscribe(fn: () => void): () => void {
    this.listeners.add(fn);
    return () => void this.listeners.delete(fn);
  }

  picture(i: WallItem): string | undefined {
    return this.got.get(wallKey(i));
  }

  /** Asks for the pictures not held yet, in the order given (what is on screen first). */
  want(items: WallItem[]): void {
    const queued = new Set(this.queue.map(wallKey));
    for (const i of items) {
      const k = wallKey(i);
      if (i.kind !== 'pin' || this.got.has(k) || this.asking.has(k) || queued.has(k)) continue;
      this.queue.push(i);
      queued.add(k);
    }
    this.pump();
  }

  private pump(): void {
    while (this.running < this.atOnce && this.queue.length) {
      const i = this.queue.shift()!;
      const k = wallKey(i);
      this.asking.add(k);
      this.running++;
      this.fetch(picturePath(i))
        .then(
          (r) => {
            const p = r && typeof r === 'object' ? (r as { mime?: unknown; data?: unknown }) : {};
            if (typeof p.mime === 'string' && typeof p.data === 'string') {
              this.got.set(k, `data:${p.mime};base64,${p.data}`);
              this.version++;
              for (const fn of [...this.listeners]) fn();
            }
          },
          () => { /* the tile shows without its picture */ },
        )
        .finally(() => {
          this.asking.delete(k);
          this.running--;
          this.pump();
        });
    }
  }
}
