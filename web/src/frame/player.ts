// The lecture player in the shell page: the provider's iframe player, steered by messages to its own window only,
// and heard only from that window and the provider's (or the relay's) origin.
import { readPlayerMessage } from './playerMessages';

export type PlayerState = 'loading' | 'waiting' | 'soon' | 'none' | 'starting' | 'ready' | 'failed';

export interface PlayerMoment {
  t: number;
  d: number | null;
  playing: boolean;
  ended: boolean;
  muted: boolean;
}

export const EMBED_ORIGIN = 'https://www.youtube-nocookie.com';
export const APP_ID = 'org.kelmhub.studio';
export const ASK_EVERY_MS = 500;
export const ASK_TIMES = 24;
export const QUIET_FAIL_MS = 12_000;
export const SPEEDS = [0.75, 1, 1.25] as const;

/** Lesson sites whose /kelm-player/ page relays the player to a page that has no web origin of its own. */
export const RELAY_ORIGINS = ['https://lessons.kelmhub.in', 'https://kelmhub.in'];

const VIDEO_ID = /^[A-Za-z0-9_-]{11}$/;

export function shellMode(state: PlayerState, chosePage: boolean): boolean {
  return state !== 'none' && state !== 'failed' && !chosePage;
}

export interface PlayerAddress {
  src: string;
  /** The origin whose messages are taken as the player's. */
  origin: string;
}

export function playerAddress(o: { videoId: string; start: number; pageOrigin: string; lessonOrigin: string; mac: boolean }): PlayerAddress {
  const start = Math.floor(o.start);
  const web = /^https?:\/\//.test(o.pageOrigin);
  if (!web && RELAY_ORIGINS.includes(o.lessonOrigin) && VIDEO_ID.test(o.videoId)) {
    return { src: `${o.lessonOrigin}/kelm-player/?v=${o.videoId}${start > 0 ? `&start=${start}` : ''}`, origin: o.lessonOrigin };
  }
  const q = new URLSearchParams({ enablejsapi: '1' });
  if (web) q.set('origin', o.pageOrigin);
  else q.set('widget_referrer', `https://${APP_ID}`);
  q.set('playsinline', '1');
  q.set('rel', '0');
  q.set('iv_load_policy', '3');
  q.set('cc_load_policy', '0');
  if (start > 0) q.set('start', String(start));
  if (!o.mac) q.set('autoplay', '1');
  return { src: `${EMBED_ORIGIN}/embed/${encodeURIComponent(o.videoId)}?${q}`, origin: EMBED_ORIGIN };
}

export type PlayerCommand =
  | { func: 'playVideo' | 'pauseVideo' | 'mute' | 'unMute'; args?: [] }
  | { func: 'seekTo'; args: [number, true] }
  | { func: 'setPlaybackRate'; args: [number] }
  | { func: 'setOption'; args: ['captions', 'track', Record<string, never>] }
  | { func: 'unloadModule'; args: ['captions' | 'cc'] };

export function commandMessage(c: PlayerCommand): string {
  return JSON.stringify({ event: 'command', func: c.func, args: c.args ?? [] });
}

export const LISTENING = JSON.stringify({ event: 'listening', id: 'kelm-room', channel: 'widget' });

export interface Report {
  ready?: boolean;
  error?: number;
  t?: number;
  d?: number;
  state?: number;
}

/** A message is the player's only when it comes from the player's own window and origin. */
export function isPlayerMessage(e: Pick<MessageEvent, 'origin' | 'source'>, frame: Window | null, origin: string): boolean {
  return frame !== null && e.source === frame && e.origin === origin;
}

export function readReport(data: unknown): Report | null {
  const n = readPlayerMessage(data);
  return n && { ready: n.ready, error: n.error, t: n.t, d: n.d, state: n.state };
}

/** Whether a report wakes the player (and stops the asking): it carries ready, a time, a duration or a state. */
export const wakes = (r: Report) => r.ready === true || r.t !== undefined || r.d !== undefined || r.state !== undefined;

export function applyReport(m: PlayerMoment, r: Report): PlayerMoment {
  const next = { ...m };
  if (r.t !== undefined) next.t = r.t;
  if (r.d !== undefined && r.d > 0) next.d = r.d;
  if (r.state !== undefined) {
    next.playing = r.state === 1;
    next.ended = r.state === 0;
  }
  return next;
}

export type Corner = 'tl' | 'tr' | 'bl' | 'br';

export interface Pip {
  corner: Corner;
  small: boolean;
}

export const PIP_MARGIN = 16;

export function readPip(text: string | null): Pip {
  try {
    const v = JSON.parse(text ?? '{}') as Partial<Pip>;
    const corner = (['tl', 'tr', 'bl', 'br'] as const).find((c) => c === v.corner) ?? 'br';
    return { corner, small: v.small === true };
  } catch {
    return { corner: 'br', small: false };
  }
}

/** Where a floating player of this size sits in its corner of the area. */
export function cornerAt(corner: Corner, area: { width: number; height: number }, size: { width: number; height: number }): { x: number; y: number } {
  const x = corner.endsWith('l') ? PIP_MARGIN : area.width - PIP_MARGIN - size.width;
  const y = corner.startsWith('t') ? PIP_MARGIN : area.height - PIP_MARGIN - size.height;
  return { x: Math.max(0, x), y: Math.max(0, y) };
}

/** Keeps a dragged player inside the area. */
export function keepInside(at: { x: number; y: number }, area: { width: number; height: number }, size: { width: number; height: number }): { x: number; y: number } {
  return { x: Math.min(Math.max(0, at.x), Math.max(0, area.width - size.width)), y: Math.min(Math.max(0, at.y), Math.max(0, area.height - size.height)) };
}

/** A player let go snaps to the corner of the quadrant that holds its centre. */
export function snapCorner(at: { x: number; y: number }, area: { width: number; height: number }, size: { width: number; height: number }): Corner {
  const cx = at.x + size.width / 2;
  const cy = at.y + size.height / 2;
  return `${cy < area.height / 2 ? 't' : 'b'}${cx < area.width / 2 ? 'l' : 'r'}` as Corner;
}

export const nextCorner = (c: Corner): Corner => ({ tl: 'tr', tr: 'br', br: 'bl', bl: 'tl' } as const)[c];

/** The lesson id of a lesson address: its slug after /lesson/. */
export function lessonIdOf(url: string): string | null {
  const m = /\/lesson\/([a-z0-9][a-z0-9-]{0,190})(?:\/|$|[?#])/.exec(url);
  return m ? m[1]! : null;
}

export interface VideoDetails {
  videoId: string | null;
  soon: boolean;
  captions: Record<string, [number, string][]>;
  marks: { t: number; title: string }[];
}

export function readDetails(v: unknown): VideoDetails {
  const d = (v && typeof v === 'object' ? v : {}) as Record<string, unknown>;
  const video = (d.video && typeof d.video === 'object' ? d.video : null) as Record<string, unknown> | null;
  const captions: Record<string, [number, string][]> = {};
  if (d.captions && typeof d.captions === 'object') {
    for (const [lang, lines] of Object.entries(d.captions as Record<string, unknown>)) {
      const list = Array.isArray(lines) ? lines : Array.isArray((lines as { lines?: unknown })?.lines) ? (lines as { lines: unknown[] }).lines : [];
      captions[lang] = list.filter((l): l is [number, string] => Array.isArray(l) && typeof l[0] === 'number' && typeof l[1] === 'string');
    }
  }
  const marks = Array.isArray(d.chapters) ? (d.chapters as { t?: unknown; title?: unknown }[]).filter((c) => typeof c?.t === 'number' && typeof c?.title === 'string').map((c) => ({ t: c.t as number, title: c.title as string })) : [];
  return { videoId: video && typeof video.id === 'string' ? video.id : null, soon: d.soon === true || (!video && !!d.soon), captions, marks };
}
