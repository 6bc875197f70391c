// The process reel's gathering and the onion skin's choice of pictures: plain rules over times and lists, so the
// screens only show what these answer.

export interface DeskMoment {
  tool: string;
  at: number; // Unix seconds
}

export interface KeptMoment {
  id: string;
  at: number;
  caption: string;
}

export type ReelKind = 'tile' | 'easel' | 'marked' | 'kept';

export interface ReelItem {
  key: string;
  kind: ReelKind;
  tool?: string;
  room?: string;
  id?: string;
  at: number;
  caption: string;
}

const WEEK = 7 * 86_400;
const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

/** The moments the person kept, from `caught_list`: those with a `kept` record and a text id. */
export function keptMoments(list: unknown): KeptMoment[] {
  if (!Array.isArray(list)) return [];
  const out: KeptMoment[] = [];
  for (const m of list) {
    if (!isRecord(m) || !isRecord(m.kept) || typeof m.id !== 'string') continue;
    const ms = typeof m.kept.at === 'number' ? m.kept.at : typeof m.at === 'number' ? m.at : 0;
    const words = typeof m.words === 'string' ? m.words.trim() : '';
    const place = isRecord(m.place) && typeof m.place.title === 'string' ? m.place.title : '';
    out.push({ id: m.id, at: Math.floor(ms / 1000), caption: words || place });
  }
  return out;
}

/** Monday 00:00 local time of the week holding `secs`, in Unix seconds. */
export function weekStart(secs: number): number {
  const d = new Date(secs * 1000);
  const back = (d.getDay() + 6) % 7;
  const monday = new Date(d.getFullYear(), d.getMonth(), d.getDate() - back);
  return Math.floor(monday.getTime() / 1000);
}

/** The weeks that hold anything, and the current one, newest first. */
export function reelWeeks(desk: DeskMoment[], kept: KeptMoment[], now: number): number[] {
  const set = new Set<number>([weekStart(now)]);
  for (const m of desk) set.add(weekStart(m.at));
  for (const m of kept) set.add(weekStart(m.at));
  return [...set].sort((a, b) => b - a);
}

/** The label's catalogue key: this week, last week, or the week of its first day. */
export function weekLabelKey(start: number, now: number): 'reel.thisWeek' | 'reel.lastWeek' | 'reel.weekOf' {
  const current = weekStart(now);
  if (start === current) return 'reel.thisWeek';
  if (start === weekStart(current - 3600)) return 'reel.lastWeek';
  return 'reel.weekOf';
}

const inWeek = (at: number, start: number) => at >= start && at < start + WEEK;

/** One tile per tool, day and half day (from 13:00 on is the afternoon); the last in the room's list wins. */
export function deskTiles(desk: DeskMoment[], start: number): DeskMoment[] {
  const slots = new Map<string, DeskMoment>();
  for (const m of desk) {
    if (!inWeek(m.at, start)) continue;
    const d = new Date(m.at * 1000);
    slots.set(`${m.tool}\n${d.getFullYear()}-${d.getMonth()}-${d.getDate()}\n${d.getHours() < 13 ? 'am' : 'pm'}`, m);
  }
  return [...slots.values()];
}

export interface GatherDeps {
  versions(room: string): Promise<number[]>;
  toolName(tool: string): string;
  time(secs: number): string;
  words: { easel: string; marked: (tool: string) => string };
}

/** The week's items, oldest first: desk tiles, the newest saved version of each sheet, and the kept moments. */
export async function gatherWeek(room: string, tools: string[], desk: DeskMoment[], kept: KeptMoment[], start: number, deps: GatherDeps): Promise<ReelItem[]> {
  const items: ReelItem[] = deskTiles(desk, start).map((m) => ({
    key: `tile:${m.tool}:${m.at}`,
    kind: 'tile',
    tool: m.tool,
    at: m.at,
    caption: `${deps.toolName(m.tool)} · ${deps.time(m.at)}`,
  }));
  const sheets: { room: string; kind: 'easel' | 'marked'; tool?: string }[] = [{ room, kind: 'easel' }, ...tools.map((t) => ({ room: `${room}--mark-${t}`, kind: 'marked' as const, tool: t }))];
  for (const s of sheets) {
    // a sheet never kept answers no list: it has no versions
    const times = (await deps.versions(s.room).catch(() => [] as number[])) ?? [];
    const mine = times.filter((t) => inWeek(t, start));
    if (mine.length === 0) continue;
    const at = Math.max(...mine);
    const head = s.kind === 'easel' ? deps.words.easel : deps.words.marked(deps.toolName(s.tool!));
    items.push({ key: `${s.kind}:${s.room}:${at}`, kind: s.kind, room: s.room, ...(s.tool ? { tool: s.tool } : {}), at, caption: `${head} · ${deps.time(at)}` });
  }
  for (const m of kept) {
    if (inWeek(m.at, start)) items.push({ key: `kept:${m.id}`, kind: 'kept', id: m.id, at: m.at, caption: `${m.caption} · ${deps.time(m.at)}` });
  }
  return items.sort((a, b) => a.at - b.at);
}

// --- the onion skin ---

export const WEEKISH = 518_400;

/** After and before for a tool's desk times: after the latest (not later than `given`), before about a week earlier. */
export function onionPair(times: number[], given?: number): { after: number | null; before: number | null } {
  const sorted = [...times].sort((a, b) => a - b);
  if (sorted.length === 0) return { after: null, before: null };
  let after = sorted[sorted.length - 1]!;
  if (given !== undefined) {
    const early = sorted.filter((t) => t <= given);
    if (early.length) after = early[early.length - 1]!;
  }
  const earlier = sorted.filter((t) => t < after);
  if (earlier.length === 0) return { after, before: null };
  const weekBefore = earlier.filter((t) => t <= after - WEEKISH);
  return { after, before: weekBefore.length ? weekBefore[weekBefore.length - 1]! : earlier[0]! };
}

/** The next whole half hour after `secs`. */
export function nextHalfHour(secs: number): number {
  return (Math.floor(secs / 1800) + 1) * 1800;
}
