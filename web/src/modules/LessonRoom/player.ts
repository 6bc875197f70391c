// The lecture player in the shell page: the provider's iframe player, steered by messages to its own window only,
// and heard only from that window and the provider's (or the relay's) origin.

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
export const RELAY_ORIGINS = ['https://lessons.kelmhub.in', 'https://kelmhub.in', 'https://lessons.kelmtest.ac.in'];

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
  let m: unknown = data;
  if (typeof data === 'string') {
    try {
      m = JSON.parse(data);
    } catch {
      return null;
    }
  }
  if (!m || typeof m !== 'object') return null;
  const r = m as { event?: unknown; info?: unknown };
  const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
  switch (r.event) {
    case 'onReady':
      return { ready: true };
    case 'onError':
      return { error: num(r.info) ?? 0 };
    case 'onStateChange':
      return { state: num(r.info) };
    case 'onApiChange':
      return {};
    case 'infoDelivery':
    case 'initialDelivery': {
      const info = (r.info && typeof r.info === 'object' ? r.info : {}) as Record<string, unknown>;
      return { t: num(info.currentTime), d: num(info.duration), state: num(info.playerState) };
    }
  }
  return null;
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
