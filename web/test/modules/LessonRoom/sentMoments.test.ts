import { afterEach, describe, expect, it, vi } from 'vitest';
import { readSent, sentKey, withSent, type SentMoment } from '../../../src/modules/LessonRoom/sentMoments';
import { checkSeek, seekAgain, SEEK_CHECK_MS } from '../../../src/modules/LessonRoom/seekCheck';

afterEach(() => vi.useRealTimers());

describe('the moments sent from a lesson', () => {
  it('are kept under the lesson, cut to their lengths, the last 40 only, and read back leaving out what is not one', () => {
    expect(sentKey('lab', 'asha', 'form-1', 'l4')).toBe('kelm-room-sent:lab:asha:form-1:l4');
    let list: SentMoment[] = [];
    for (let i = 0; i < 45; i++) list = withSent(list, { id: `m${i}`, t: i, at: i, to: 'room', name: 'The room' });
    expect(list).toHaveLength(40);
    expect(list[0]!.id).toBe('m5');
    const long = withSent([], { id: 'x'.repeat(80), t: -3, at: 1, to: 'y'.repeat(30), name: 'z'.repeat(200) })[0]!;
    expect([long.id.length, long.t, long.to.length, long.name.length]).toEqual([60, 0, 20, 120]);
    const text = JSON.stringify([{ id: 'a', t: 12, at: 5, to: 'room', name: 'The room' }, { id: 'b', t: 'soon' }, null, 7]);
    expect(readSent(text)).toEqual([{ id: 'a', t: 12, at: 5, to: 'room', name: 'The room' }]);
    expect(readSent('not json')).toEqual([]);
    expect(readSent(null)).toEqual([]);
  });
});

describe('the check after a seek while playing', () => {
  it.each([
    ['standing at the target', { t: 120.4, playing: false, at: 2000 }, 119],
    ['playing on', { t: 122, playing: true, at: 2000 }, null],
    ['standing elsewhere', { t: 40, playing: false, at: 2000 }, null],
    ['silent since the seek', { t: 10, playing: true, at: 500 }, 119],
    ['never heard', null, 119],
  ] as const)('%s', (_name, last, again) => {
    expect(seekAgain(120, 1000, last)).toBe(again);
  });

  it('looks 2,500 ms later, once, only for a seek made while playing, and never below 0', () => {
    vi.useFakeTimers();
    const sent: number[] = [];
    checkSeek(0, true, () => 0, () => null, (t) => void sent.push(t));
    checkSeek(30, false, () => 0, () => null, (t) => void sent.push(t));
    vi.advanceTimersByTime(SEEK_CHECK_MS - 1);
    expect(sent).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(sent).toEqual([0]);
    const cancel = checkSeek(50, true, () => 0, () => null, (t) => void sent.push(t));
    cancel();
    vi.advanceTimersByTime(SEEK_CHECK_MS);
    expect(sent).toEqual([0]);
  });
});
