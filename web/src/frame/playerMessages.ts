// The lecture player's messages as the pages read them, and which origins may speak for the player.

/** YouTube's own player origins, heard when no expected origin is given. */
export const YOUTUBE_ORIGINS = ['https://www.youtube.com', 'https://youtube.com', 'https://www.youtube-nocookie.com'];

/** Whether a message's origin speaks for the player. */
export const acceptsOrigin = (origin: string, expected?: string | null) => (expected ? origin === expected : YOUTUBE_ORIGINS.includes(origin));

export interface PlayerNews {
  ready?: true;
  error?: number;
  state?: number;
  api?: true;
  t?: number;
  d?: number;
  playbackRate?: number;
  muted?: boolean;
  videoId?: string;
}

/** Reads one player message (a JSON text or an object); null for anything else. */
export function readPlayerMessage(data: unknown): PlayerNews | null {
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
      return { error: num(r.info) ?? -1 };
    case 'onStateChange':
      return num(r.info) === undefined ? null : { state: num(r.info)! };
    case 'onApiChange':
      return { api: true };
    case 'infoDelivery':
    case 'initialDelivery': {
      if (!r.info || typeof r.info !== 'object') return null;
      const i = r.info as Record<string, unknown>;
      const news: PlayerNews = {};
      if (num(i.currentTime) !== undefined) news.t = num(i.currentTime)!;
      if ((num(i.duration) ?? 0) > 0) news.d = num(i.duration)!;
      if (num(i.playerState) !== undefined) news.state = num(i.playerState)!;
      if (num(i.playbackRate) !== undefined) news.playbackRate = num(i.playbackRate)!;
      if (typeof i.muted === 'boolean') news.muted = i.muted;
      const vd = i.videoData as { video_id?: unknown } | undefined;
      if (vd && typeof vd.video_id === 'string') news.videoId = vd.video_id;
      return news;
    }
  }
  return null;
}

/** A player is awake once it sent ready, a time, a duration or a state. */
export const isAwake = (n: PlayerNews) => n.ready === true || n.t !== undefined || n.d !== undefined || n.state !== undefined;
