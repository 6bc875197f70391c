// The player's watchdog: after its frame has loaded, the player is asked to talk until it wakes, and failed when it
// stays quiet or reports an error.
import { isAwake, readPlayerMessage, type PlayerNews } from '../playerMessages';

export { acceptsOrigin, isAwake, readPlayerMessage, YOUTUBE_ORIGINS, type PlayerNews } from '../playerMessages';

export const LISTENING_EVERY_MS = 500;
export const LISTENING_TIMES = 24;
export const QUIET_MS = 12_000;
export const LISTENING_MESSAGE = JSON.stringify({ event: 'listening', id: 'kelm-room', channel: 'widget' });

export interface PlayerWatch {
  /** The frame has loaded: start asking and arm the quiet timer. */
  loaded(): void;
  /** A message from the player's origin; answers what it said, or null once the watch has failed or stopped. */
  hear(data: unknown): PlayerNews | null;
  stop(): void;
}

/** Asks the player to talk every 500 ms (24 times at most) until it wakes, and fails it after 12 s of quiet or an error. */
export function watchPlayer(post: (message: string) => void, fail: (reason: string) => void): PlayerWatch {
  let asking: ReturnType<typeof setInterval> | undefined;
  let quiet: ReturnType<typeof setTimeout> | undefined;
  let awake = false;
  let over = false;
  const end = () => {
    over = true;
    clearInterval(asking);
    clearTimeout(quiet);
  };
  return {
    loaded() {
      if (over || asking) return;
      let n = 0;
      asking = setInterval(() => {
        if (awake || ++n > LISTENING_TIMES) return clearInterval(asking);
        post(LISTENING_MESSAGE);
      }, LISTENING_EVERY_MS);
      quiet = setTimeout(() => {
        if (!awake) {
          end();
          fail('quiet');
        }
      }, QUIET_MS);
    },
    hear(data) {
      if (over) return null;
      const news = readPlayerMessage(data);
      if (!news) return null;
      if (news.error !== undefined) {
        end();
        fail(String(news.error));
        return news;
      }
      if (isAwake(news) && !awake) {
        awake = true;
        clearInterval(asking);
        clearTimeout(quiet);
      }
      return news;
    },
    stop: end,
  };
}
