// A teacher's growing lines: the lines lifted from the teaching pages, kept on this computer in one page.
import { feelingsIn } from '../../frame/safeguards';
import type { QoviStore } from './companion';
import { ANSWER_MAX, LINE_ID, readWeekPage } from './weekPage';

export const GROWING_MAX = 300;
export const GROWING_KIND = 'growing';
export const GROWING_KEY = 'lines';

export interface GrowingLine {
  id: string;
  text: string;
  at: number;
  week: string;
  liftedAt: number;
}
export interface GrowingLines {
  v: 1;
  key: 'lines';
  lines: GrowingLine[];
}

const rec = (v: unknown): Record<string, unknown> | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null);
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export const emptyGrowing = (): GrowingLines => ({ v: 1, key: GROWING_KEY, lines: [] });

export function readGrowingLines(v: unknown): GrowingLines {
  const r = rec(v);
  if (!r || r.key !== GROWING_KEY || !Array.isArray(r.lines)) return emptyGrowing();
  const lines = r.lines.flatMap((x): GrowingLine[] => {
    const l = rec(x);
    if (!l || typeof l.id !== 'string' || !LINE_ID.test(l.id) || typeof l.text !== 'string' || !l.text.trim()) return [];
    if (!finite(l.at) || !finite(l.liftedAt) || typeof l.week !== 'string') return [];
    return [{ id: l.id, text: l.text.slice(0, ANSWER_MAX), at: l.at, week: l.week, liftedAt: l.liftedAt }];
  });
  return { v: 1, key: GROWING_KEY, lines: lines.slice(-GROWING_MAX) };
}

/** Lifts a line unless it speaks of feelings or is there already; the newest 300 stay. */
export function liftLine(page: GrowingLines, line: { id: string; text: string; at: number }, week: string, now: number): GrowingLines {
  if (feelingsIn(line.text) !== null || page.lines.some((l) => l.id === line.id)) return page;
  const lines = [...page.lines, { id: line.id, text: line.text.slice(0, ANSWER_MAX), at: line.at, week, liftedAt: now }];
  return { ...page, lines: lines.slice(-GROWING_MAX) };
}

export const takeLineOut = (page: GrowingLines, id: string): GrowingLines => ({ ...page, lines: page.lines.filter((l) => l.id !== id) });

/** Saves the page while it has lines and forgets it when it has none. */
export async function storeGrowing(store: QoviStore, page: GrowingLines): Promise<void> {
  if (page.lines.length) await store.qoviItemSave(GROWING_KIND, GROWING_KEY, page);
  else await store.qoviItemForget(GROWING_KIND, GROWING_KEY);
}

/**
 * Takes a lifted line back out: the growing page is saved (or forgotten when it empties) first, then the mark on the
 * teaching page of the line's week is cleared when that page exists.
 */
export async function takeBackOut(store: QoviStore, page: GrowingLines, id: string): Promise<GrowingLines> {
  const line = page.lines.find((l) => l.id === id);
  const next = takeLineOut(page, id);
  await storeGrowing(store, next);
  if (!line) return next;
  const listed = await store.qoviItems('teach').catch(() => []);
  const teach = (Array.isArray(listed) ? listed : []).map(readWeekPage).find((p) => p?.week === line.week);
  if (teach) {
    const cleared = { ...teach, key: teach.week, lines: teach.lines.map((l) => (l.id === id ? { ...l, lifted: null } : l)) };
    await store.qoviItemSave('teach', teach.week, cleared);
  }
  return next;
}

/** The growing lines as stored: the first page of the kind, or none. */
export async function loadGrowing(store: QoviStore): Promise<GrowingLines> {
  const listed = await store.qoviItems(GROWING_KIND);
  return readGrowingLines(Array.isArray(listed) ? listed[0] : null);
}
