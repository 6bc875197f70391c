import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAutosave, saveThenFetch, type Fields } from '../../../src/modules/CoursePage/papers';
import { LISTENING_MESSAGE, acceptsOrigin, readPlayerMessage, watchPlayer } from '../../../src/modules/CoursePage/video';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function saver(answer: (f: Fields) => Promise<unknown> = async () => ({})) {
  const sent: Fields[] = [];
  const errors: unknown[] = [];
  const a = createAutosave({
    queueKey: `papers:${Math.random()}`,
    initial: { title: 'Form' },
    send: (f) => {
      sent.push(f);
      return answer(f);
    },
    onChange: () => {},
    onError: (e) => errors.push(e),
  });
  return { a, sent, errors };
}

describe('answers that save themselves', () => {
  it('typing in two fields within 1.2 s sends both in one save, 1.2 s after the last change', async () => {
    const { a, sent } = saver();
    a.change('title', 'Form and Space');
    await vi.advanceTimersByTimeAsync(800);
    a.change('unit', 'Design');
    await vi.advanceTimersByTimeAsync(1100);
    expect(sent).toEqual([]);
    expect(a.status()).toBe('saving');
    await vi.advanceTimersByTimeAsync(100);
    expect(sent).toEqual([{ title: 'Form and Space', unit: 'Design' }]);
    expect(a.changed()).toEqual([]);
    expect(a.status()).toBe('saved');
  });

  it('a key typed again while its save is away stays marked and goes in the next save', async () => {
    let release: () => void = () => {};
    const { a, sent } = saver(() => new Promise((r) => (release = () => r({}))));
    a.change('title', 'One');
    await vi.advanceTimersByTimeAsync(1200);
    a.change('title', 'Two');
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(a.changed()).toEqual(['title']);
    await vi.advanceTimersByTimeAsync(1200);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual([{ title: 'One' }, { title: 'Two' }]);
    expect(a.changed()).toEqual([]);
  });

  it('waits while another action is in flight', async () => {
    const { a, sent } = saver();
    a.busy(true);
    a.change('title', 'X');
    await vi.advanceTimersByTimeAsync(3000);
    expect(sent).toEqual([]);
    a.busy(false);
    await vi.advanceTimersByTimeAsync(1200);
    expect(sent).toEqual([{ title: 'X' }]);
  });

  it('a file asked for with unsaved answers saves them first; when that save fails no file is fetched', async () => {
    const { a, sent, errors } = saver(() => Promise.reject(new Error('offline')));
    a.change('title', 'Y');
    const fetch = vi.fn(async () => 'file');
    expect(await saveThenFetch(a, fetch)).toBeNull();
    expect(sent).toEqual([{ title: 'Y' }]);
    expect(fetch).not.toHaveBeenCalled();
    expect(errors).toHaveLength(1);
    expect(a.changed()).toEqual(['title']);
    const ok = saver();
    ok.a.change('title', 'Z');
    expect(await saveThenFetch(ok.a, fetch)).toBe('file');
    expect(ok.sent).toEqual([{ title: 'Z' }]);
  });
});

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
