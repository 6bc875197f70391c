// Driving the lesson page in the lessons pane: play (muted where a Mac demands it), pause, seek, loop, and the
// checks that tell the person what happened.
import { lessonCaptions, lessonLoop, lessonMoment, lessonPassages, lessonPause, lessonPlay, lessonSeek, lessonUnmute, paneInfo } from '../../frame/core/paneScripts';
import { paneNav, type PaneAction } from '../../frame/core/panes';
import { easelsExist } from '../../frame/core/easel';
import { deskMoment, deskMoments, loadSnapshots } from '../../frame/core/deskPictures';

export interface LessonMoment {
  t: number;
  d: number | null;
  playing: boolean;
  ended: boolean;
  muted: boolean;
}

export function readMoment(v: unknown): LessonMoment | null {
  if (!v || typeof v !== 'object') return null;
  const m = v as Record<string, unknown>;
  if (typeof m.t !== 'number' || !Number.isFinite(m.t) || m.t < 0) return null;
  return { t: m.t, d: typeof m.d === 'number' && Number.isFinite(m.d) && m.d > 0 ? m.d : null, playing: m.playing === true, ended: m.ended === true, muted: m.muted === true };
}

export interface PaneInfo {
  title: string;
  url: string;
}

export function readInfo(v: unknown): PaneInfo | null {
  if (!v || typeof v !== 'object') return null;
  const i = v as Record<string, unknown>;
  return typeof i.title === 'string' && typeof i.url === 'string' ? { title: i.title, url: i.url } : null;
}

export const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

// The core's commands the room asks, each through the typed client: the name picks the call and its arguments.
const ROOM_COMMANDS = {
  lesson_moment: (a: { key: string }) => lessonMoment(a.key),
  lesson_play: (a: { key: string; muted?: boolean }) => lessonPlay(a.key, a.muted),
  lesson_pause: (a: { key: string }) => lessonPause(a.key),
  lesson_unmute: (a: { key: string }) => lessonUnmute(a.key),
  lesson_seek: (a: { key: string; t: number }) => lessonSeek(a.key, a.t),
  lesson_loop: (a: { key: string; a: number | null; b: number | null }) => lessonLoop(a.key, a.a, a.b),
  lesson_captions: (a: { key: string }) => lessonCaptions(a.key),
  lesson_passages: (a: { key: string }) => lessonPassages(a.key),
  pane_info: (a: { key: string }) => paneInfo(a.key),
  pane_nav: (a: { key: string; action: PaneAction; url?: string }) => paneNav(a.key, a.action, a.url),
  easels_exist: (a: { user: string; rooms: readonly string[] }) => easelsExist(a.user, a.rooms),
  desk_moments: (a: { room: string }) => deskMoments(a.room),
  desk_moment: (a: { room: string; tool: string; at: number }) => deskMoment(a.room, a.tool, a.at),
  load_snapshots: (a: { keys: readonly string[] }) => loadSnapshots(a.keys),
};
type RoomCommand = keyof typeof ROOM_COMMANDS;

/** A command's answer, or null when it failed: every failure in the room counts as no answer. */
export async function ask<K extends RoomCommand>(cmd: K, args: Parameters<(typeof ROOM_COMMANDS)[K]>[0]): Promise<unknown> {
  try {
    return await (ROOM_COMMANDS[cmd] as (a: typeof args) => Promise<unknown>)(args);
  } catch {
    return null;
  }
}

export async function momentOf(key: string): Promise<LessonMoment | null> {
  return readMoment(await ask('lesson_moment', { key }));
}

/** The note after a play: '' when it plays with sound, else the catalogue key of what the person should know. */
export type PlayNote = '' | 'rm.soundOff' | 'now.pressPlay' | 'rm.clickVideo' | 'now.noPlay';

export interface PlayOptions {
  mac: boolean;
  /** Sound was already heard on this lesson address. */
  heard: boolean;
  /** The moment as last seen. */
  now: LessonMoment | null;
  /** How long to wait before checking (2 s inside the app on a Mac, 1200 ms elsewhere). */
  checkAfter?: number;
}

export async function playLesson(key: string, o: PlayOptions): Promise<{ note: PlayNote; moment: LessonMoment | null }> {
  let how: 'unmute' | 'muted' | 'plain' = 'plain';
  let answer: unknown;
  if (o.mac && o.now?.playing && o.now.muted) {
    how = 'unmute';
    answer = await ask('lesson_unmute', { key });
  } else if (o.mac && !o.heard) {
    how = 'muted';
    answer = await ask('lesson_play', { key, muted: true });
  } else answer = await ask('lesson_play', { key });
  if (typeof answer !== 'boolean') return { note: 'now.noPlay', moment: null };
  await sleep(o.checkAfter ?? (o.mac ? 2000 : 1200));
  const moment = await momentOf(key);
  if (moment?.playing) return { note: o.mac && moment.muted ? 'rm.soundOff' : '', moment };
  return { note: !o.mac || how === 'plain' ? 'now.pressPlay' : 'rm.clickVideo', moment };
}

export async function seekLesson(key: string, t: number, url: string, atTime: (url: string, t: number) => string): Promise<void> {
  const s = Math.max(0, Math.floor(t));
  const done = await ask('lesson_seek', { key, t: s });
  if (done !== true) await ask('pane_nav', { key, action: 'go', url: atTime(url, s) });
}

/** Starts a loop; with play, plays up to twice 1500 ms apart until the lesson says it plays. False when refused. */
export async function loopLesson(key: string, a: number | null, b: number | null, play: boolean): Promise<boolean> {
  const args = a === null || b === null ? { key, a: null, b: null } : { key, a: Math.floor(a), b: Math.max(Math.floor(a) + 1, Math.floor(b)) };
  const done = await ask('lesson_loop', args);
  if (done !== true) return false;
  for (let i = 0; play && i < 2; i++) {
    await ask('lesson_play', { key });
    await sleep(1500);
    if ((await momentOf(key))?.playing) break;
  }
  return true;
}

/**
 * Asks a lesson pane for its page and its moment at once and then every `every` ms; answers that arrive after the
 * stop are dropped. Gives the stop function.
 */
export function pollLesson(key: string, every: number, seen: (info: PaneInfo | null, moment: LessonMoment | null) => void): () => void {
  let alive = true;
  const tick = async () => {
    const [i, m] = await Promise.all([ask('pane_info', { key }), momentOf(key)]);
    if (alive) seen(readInfo(i), m);
  };
  void tick();
  const timer = setInterval(() => void tick(), every);
  return () => {
    alive = false;
    clearInterval(timer);
  };
}

const RESUME_TRIES = 40;
const RESUME_EVERY_MS = 300;
const RESUME_SETTLE_MS = 3000;
const RESUME_CHECK_MS = 2000;

/**
 * Resumes a lesson in its pane at a time: the pane goes there (only when it shows another lesson); with play, the
 * room waits for the page to be there with a known time, seeks to the time, lets it settle, then plays (muted
 * inside the app) up to twice until it plays. Answers whether it plays.
 */
export async function resumeInPane(key: string, url: string, t: number, play: boolean, same: (a: string, b: string) => boolean, atTime: (url: string, t: number) => string): Promise<boolean> {
  const now = readInfo(await ask('pane_info', { key }));
  if (!now || !same(now.url, url)) await ask('pane_nav', { key, action: 'go', url: atTime(url, t) });
  if (!play) return false;
  let there = false;
  for (let i = 0; i < RESUME_TRIES && !there; i++) {
    const [info, m] = await Promise.all([ask('pane_info', { key }).then(readInfo), momentOf(key)]);
    there = !!info && same(info.url, url) && m !== null;
    if (!there) await sleep(RESUME_EVERY_MS);
  }
  if (!there) return false;
  // A pane that already showed this lesson never went to the time in the address: the time is sought here.
  if (t > 0) await ask('lesson_seek', { key, t: Math.floor(t) });
  await sleep(RESUME_SETTLE_MS);
  for (let round = 0; round < 2; round++) {
    await ask('lesson_play', { key, muted: true });
    await sleep(RESUME_CHECK_MS);
    if ((await momentOf(key))?.playing) return true;
  }
  return false;
}
