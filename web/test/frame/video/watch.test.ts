import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LISTENING_MESSAGE, acceptsOrigin, readPlayerMessage, watchPlayer } from '../../../src/frame/video';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the player watchdog', () => {
  it('asks every 500 ms until the player wakes, then stops asking', async () => {
    const posted: string[] = [];
    const failed: string[] = [];
    const w = watchPlayer((m) => posted.push(m), (r) => failed.push(r));
    w.loaded();
    await vi.advanceTimersByTimeAsync(1600);
    expect(posted).toEqual([LISTENING_MESSAGE, LISTENING_MESSAGE, LISTENING_MESSAGE]);
    expect(w.hear('{"event":"infoDelivery","info":{"currentTime":1.5,"duration":0}}')).toEqual({ t: 1.5 });
    await vi.advanceTimersByTimeAsync(20_000);
    expect(posted).toHaveLength(3);
    expect(failed).toEqual([]);
  });

  it('asks at most 24 times and fails a quiet player after 12 s; then ignores it', async () => {
    const posted: string[] = [];
    const failed: string[] = [];
    const w = watchPlayer((m) => posted.push(m), (r) => failed.push(r));
    w.loaded();
    await vi.advanceTimersByTimeAsync(11_999);
    expect(failed).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(failed).toEqual(['quiet']);
    expect(posted).toHaveLength(24);
    expect(w.hear({ event: 'onReady' })).toBeNull();
  });

  it('an error fails the player at once with its number, -1 when it has none', () => {
    const failed: string[] = [];
    watchPlayer(() => {}, (r) => failed.push(r)).hear({ event: 'onError', info: 150 });
    watchPlayer(() => {}, (r) => failed.push(r)).hear('{"event":"onError"}');
    expect(failed).toEqual(['150', '-1']);
  });

  it.each([
    ['https://www.youtube.com', null, true],
    ['https://youtube.com', undefined, true],
    ['https://www.youtube-nocookie.com', null, true],
    ['https://evil.example', null, false],
    ['http://www.youtube.com', null, false],
    ['https://www.youtube.com', 'https://lessons.kelmhub.in', false],
    ['https://lessons.kelmhub.in', 'https://lessons.kelmhub.in', true],
  ])('a message from %s with expected origin %s is heard: %s', (origin, expected, heard) => {
    expect(acceptsOrigin(origin, expected)).toBe(heard);
  });

  it('reads what a delivery carries and ignores the rest', () => {
    expect(readPlayerMessage({ event: 'infoDelivery', info: { currentTime: 3, duration: 60, playerState: 1, playbackRate: 1.25, muted: true, videoData: { video_id: 'abcdefghijk' } } })).toEqual({
      t: 3,
      d: 60,
      state: 1,
      playbackRate: 1.25,
      muted: true,
      videoId: 'abcdefghijk',
    });
    expect(readPlayerMessage('{"event":"onApiChange"}')).toEqual({ api: true });
    expect(readPlayerMessage('not json')).toBeNull();
    expect(readPlayerMessage({ event: 'other' })).toBeNull();
  });
});
