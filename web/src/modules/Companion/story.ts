// The design story of one course room: the markup kept per room (turning points, before-and-after pairs, added Desk
// snapshots), the timeline rebuilt from the kept moments each time, the edits, and the story file as escaped HTML.
import type { ReadMoment } from '../../frame/moments';
import { pagesFileName } from './companion';
import { MOMENT_ID } from './weekPage';

export const DESK_MAX = 24;
export const TURNING_MAX = 100;
export const PAIRS_MAX = 12;
export const PAIR_LINE_MAX = 300;

const ROOM = /^[a-z0-9](?:[a-z0-9-]{0,78}[a-z0-9])?$/;
const TOOL = /^[a-z0-9]{1,24}$/;
const DESK_KEY = /^d-[a-z0-9]{1,24}-\d{1,12}$/;

export interface DeskPick {
  tool: string;
  at: number;
}
export interface StoryPair {
  before: string;
  after: string;
  line: string;
}
export interface StoryPage {
  v: 1;
  key: string;
  desk: DeskPick[];
  turning: string[];
  pairs: StoryPair[];
}
export type StoryMoment = ReadMoment & { room: string };
export type StoryEntry = { key: string; at: number } & ({ moment: StoryMoment } | { desk: DeskPick });

const rec = (v: unknown): Record<string, unknown> | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null);

export const deskKey = (d: DeskPick): string => `d-${d.tool}-${d.at}`;
export const isEntryKey = (k: unknown): k is string => typeof k === 'string' && (MOMENT_ID.test(k) || DESK_KEY.test(k));
export const isRoomKey = (k: unknown): k is string => typeof k === 'string' && ROOM.test(k);

export const newStoryPage = (key: string): StoryPage => ({ v: 1, key, desk: [], turning: [], pairs: [] });
export const storyHasContent = (p: StoryPage): boolean => p.desk.length > 0 || p.turning.length > 0 || p.pairs.length > 0;

export function readStoryPage(v: unknown): StoryPage | null {
  const r = rec(v);
  if (!r || !isRoomKey(r.key)) return null;
  const picks = new Map<string, DeskPick>();
  // Two picks of one key are the same tool and time, so keeping either is keeping the last.
  for (const pick of readDeskPicks(r.desk)) picks.set(deskKey(pick), pick);
  const turning = [...new Set((Array.isArray(r.turning) ? r.turning : []).filter(isEntryKey))].slice(0, TURNING_MAX);
  const pairs: StoryPair[] = [];
  for (const p of Array.isArray(r.pairs) ? r.pairs : []) {
    const o = rec(p);
    if (!o || !isEntryKey(o.before) || !isEntryKey(o.after) || o.before === o.after) continue;
    pairs.push({ before: o.before, after: o.after, line: typeof o.line === 'string' ? o.line.slice(0, PAIR_LINE_MAX) : '' });
  }
  return { v: 1, key: r.key, desk: [...picks.values()].slice(0, DESK_MAX), turning, pairs: pairs.slice(0, PAIRS_MAX) };
}

/** The rooms with kept moments, titled by their newest kept moment, newest first. */
export function storyRooms(moments: readonly StoryMoment[]): { room: string; title: string }[] {
  const newest = new Map<string, StoryMoment>();
  for (const m of moments) {
    if (!m.kept) continue;
    const seen = newest.get(m.room);
    if (!seen || m.at > seen.at) newest.set(m.room, m);
  }
  return [...newest.values()].sort((a, b) => b.at - a.at).map((m) => ({ room: m.room, title: m.courseTitle || m.room }));
}

export function storyTimeline(moments: readonly StoryMoment[], room: string, page: StoryPage | null): StoryEntry[] {
  const entries: StoryEntry[] = moments.filter((m) => m.kept && m.room === room).map((m) => ({ key: m.id, at: m.at, moment: m }));
  for (const d of page?.desk ?? []) entries.push({ key: deskKey(d), at: d.at * 1000, desk: d });
  // A stable sort keeps the moments before desk picks of the same time.
  return entries.sort((a, b) => a.at - b.at);
}

/** The Desk's snapshot list as picks: entries of a tool name the story takes and a positive whole second. */
export const readDeskPicks = (v: unknown): DeskPick[] =>
  (Array.isArray(v) ? v : []).flatMap((d): DeskPick[] => {
    const o = rec(d);
    return o && typeof o.tool === 'string' && TOOL.test(o.tool) && Number.isSafeInteger(o.at) && (o.at as number) > 0 ? [{ tool: o.tool, at: o.at as number }] : [];
  });

export function toggleTurning(page: StoryPage, key: string): StoryPage {
  const turning = page.turning.includes(key) ? page.turning.filter((k) => k !== key) : [...page.turning, key].slice(0, TURNING_MAX);
  return { ...page, turning };
}

/** A pair of two timeline entries, the earlier as before (the first picked on a tie); null when refused. */
export function addPair(page: StoryPage, timeline: readonly StoryEntry[], first: string, second: string, line: string): StoryPage | null {
  const a = timeline.find((e) => e.key === first);
  const b = timeline.find((e) => e.key === second);
  if (!a || !b || first === second || page.pairs.length >= PAIRS_MAX) return null;
  const [before, after] = b.at < a.at ? [second, first] : [first, second];
  if (page.pairs.some((p) => p.before === before && p.after === after)) return null;
  return { ...page, pairs: [...page.pairs, { before, after, line: line.trim().slice(0, PAIR_LINE_MAX) }] };
}

export const removePair = (page: StoryPage, index: number): StoryPage => ({ ...page, pairs: page.pairs.filter((_, i) => i !== index) });

export function putDesk(page: StoryPage, pick: DeskPick): StoryPage {
  const key = deskKey(pick);
  if (page.desk.length >= DESK_MAX || page.desk.some((d) => deskKey(d) === key)) return page;
  return { ...page, desk: [...page.desk, pick] };
}

/** Takes a Desk snapshot out, with its turning mark and every pair that names it. */
export function takeDeskOut(page: StoryPage, key: string): StoryPage {
  return {
    ...page,
    desk: page.desk.filter((d) => deskKey(d) !== key),
    turning: page.turning.filter((k) => k !== key),
    pairs: page.pairs.filter((p) => p.before !== key && p.after !== key),
  };
}

const HTML_ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
export const escapeHtml = (s: string): string => s.replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]!);

const PICTURE = /^data:image\/(?:jpeg|png|webp);base64,[A-Za-z0-9+/]+={0,2}$/;

export interface StoryFileInput {
  lang: string;
  courseTitle: string;
  timeline: readonly StoryEntry[];
  page: StoryPage;
  pictures: Readonly<Record<string, string>>;
  /** The texts of the file in the interface language. */
  t: (key: string, values?: Record<string, unknown>) => string;
  when: (ms: number) => string;
  label: (entry: StoryEntry) => string;
}

const STYLE =
  'body{font:16px/1.5 system-ui,-apple-system,"Segoe UI","Noto Sans","Noto Sans Devanagari","Noto Sans Tamil","Noto Sans Telugu",sans-serif;' +
  'max-width:44rem;margin:2rem auto;padding:0 1rem;color:#1a1a1a;background:#fff}' +
  'ol,ul{list-style:none;padding-left:1rem;border-left:2px solid #bbb}li{margin:0 0 1.25rem}' +
  'li.turning{border-left:5px solid #333;padding-left:.6rem;margin-left:-1rem}img{max-width:100%}.title{font-size:1.5rem;font-weight:bold}';

/** The story as one standalone HTML document; every text of the person's is escaped. */
export function storyHtml(input: StoryFileInput): string {
  const { t, page, timeline } = input;
  const e = escapeHtml;
  const title = t('story.fileTitle', { course: input.courseTitle });
  const turning = new Set(page.turning);
  const items = timeline.map((entry) => {
    const mark = turning.has(entry.key);
    const head = `${e(input.when(entry.at))} · ${e(input.label(entry))}${mark ? ` · <b>${e(t('story.turning'))}</b>` : ''}`;
    const parts = [`<p>${head}</p>`];
    if ('moment' in entry) {
      const pic = input.pictures[entry.key];
      if (entry.moment.origin === 'easel' && pic && PICTURE.test(pic)) parts.push(`<img src="${e(pic)}" alt="${e(t('story.picAlt'))}">`);
      if (entry.moment.words.trim()) parts.push(`<p>${e(entry.moment.words)}</p>`);
    }
    return `<li${mark ? ' class="turning"' : ''}>${parts.join('')}</li>`;
  });
  const at = new Map(timeline.map((x) => [x.key, x.at]));
  const time = (k: string) => (at.has(k) ? input.when(at.get(k)!) : '?');
  const pairs = page.pairs.map((p) => `<li><p>${e(`${time(p.before)} → ${time(p.after)}`)}</p>${p.line.trim() ? `<p>${e(p.line)}</p>` : ''}</li>`);
  return [
    '<!DOCTYPE html>',
    `<html lang="${e(input.lang)}">`,
    `<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1"><title>${e(title)}</title><style>${STYLE}</style></head>`,
    '<body>',
    `<p class="title">${e(title)}</p>`,
    `<p>${e(t('story.fileNote'))}</p>`,
    `<ol>${items.join('')}</ol>`,
    ...(pairs.length ? [`<h2>${e(t('story.pairs'))}</h2>`, `<ul>${pairs.join('')}</ul>`] : []),
    '</body>',
    '</html>',
    '',
  ].join('\n');
}

/** "qovi-story-<room, 40 characters>-YYYY-MM-DD-HHMMSS.html" in local time. */
export const storyFileName = (room: string, now: Date): string => pagesFileName(now, `qovi-story-${room.slice(0, 40)}-`, '.html');
