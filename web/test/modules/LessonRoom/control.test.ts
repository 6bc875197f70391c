import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeFakeCore } from '../../frame/fakeCore';
import { setBridge } from '../../../src/platform';
import { loopLesson, playLesson, resumeInPane } from '../../../src/modules/LessonRoom/control';
import { atTime } from '../../../src/modules/LessonRoom/panes';
import { lessonAddress } from '../../../src/frame/siteAddress';

const URL1 = 'https://lessons.kelmtest.ac.in/lesson/l1/';
const same = (a: string, b: string) => lessonAddress(a) === lessonAddress(b);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('lesson control', () => {
  it('resumes in the pane: goes there, waits for the page, settles, then plays muted until it plays', async () => {
    let at = 'https://lessons.kelmtest.ac.in/lesson/l0/';
    let plays = 0;
    const core = makeFakeCore((cmd, args) => {
      if (cmd === 'pane_info') return { title: 'x', url: at };
      if (cmd === 'pane_nav') setTimeout(() => (at = String(args.url)), 1000);
      if (cmd === 'lesson_moment') return same(at, URL1) ? { t: 40, playing: plays >= 2 } : null;
      if (cmd === 'lesson_play') return ++plays > 0;
      return null;
    });
    setBridge(core.bridge);
    const done = resumeInPane('c-lessons', URL1, 40.6, true, same, atTime);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(await done).toBe(true);
    expect(core.named('pane_nav')).toEqual([{ key: 'c-lessons', action: 'go', url: `${URL1}#kelm-t=40` }]);
    expect(core.named('lesson_play')).toEqual([{ key: 'c-lessons', muted: true }, { key: 'c-lessons', muted: true }]);
  });

  it('seeks to the time in a pane that already showed the lesson, then plays', async () => {
    const core = makeFakeCore((cmd) => {
      if (cmd === 'pane_info') return { title: 'x', url: `${URL1}?studio=1` };
      if (cmd === 'lesson_moment') return { t: 0, playing: true };
      return cmd === 'lesson_play' ? true : null;
    });
    setBridge(core.bridge);
    const done = resumeInPane('c-lessons', URL1, 95.4, true, same, atTime);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(await done).toBe(true);
    expect(core.named('pane_nav')).toEqual([]);
    expect(core.calls.map(([c]) => c).filter((c) => c === 'lesson_seek' || c === 'lesson_play')).toEqual(['lesson_seek', 'lesson_play']);
    expect(core.named('lesson_seek')).toEqual([{ key: 'c-lessons', t: 95 }]);
  });

  it('leaves a pane already at the lesson where it is', async () => {
    const core = makeFakeCore((cmd) => (cmd === 'pane_info' ? { title: 'x', url: `${URL1}?studio=1#kelm-t=3` } : null));
    setBridge(core.bridge);
    await resumeInPane('c-lessons', URL1, 40, false, same, atTime);
    expect(core.named('pane_nav')).toEqual([]);
  });

  it.each([
    [false, { playing: false }, 'now.pressPlay'],
    [true, { playing: true, muted: true }, 'rm.soundOff'],
    [true, { playing: false }, 'rm.clickVideo'],
    [false, { playing: true, muted: false }, ''],
  ])('after a play on a Mac %s reports %j as %s', async (mac, moment, note) => {
    const core = makeFakeCore((cmd) => (cmd === 'lesson_play' ? true : cmd === 'lesson_moment' ? { t: 1, ...moment } : null));
    setBridge(core.bridge);
    const r = playLesson('c-lessons', { mac, heard: false, now: null });
    await vi.advanceTimersByTimeAsync(2500);
    expect((await r).note).toBe(note);
    expect(core.named('lesson_play')[0]).toEqual(mac ? { key: 'c-lessons', muted: true } : { key: 'c-lessons' });
  });

  it('says a refused loop is refused', async () => {
    setBridge(makeFakeCore(() => null).bridge);
    expect(await loopLesson('c-lessons', 3, 9, false)).toBe(false);
  });
});
