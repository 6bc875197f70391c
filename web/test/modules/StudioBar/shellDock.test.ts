import { beforeEach, describe, expect, it, vi } from 'vitest';

const went: unknown[] = [];
vi.mock('../../../src/frame/nav', async (actual) => ({ ...(await actual<object>()), go: (v: unknown) => went.push(v) }));

import { liveDock, watchDock } from '../../../src/modules/StudioBar/shellDock';
import { leftLecture } from '../../../src/frame/bar/pageContext';
import { roomStartFor } from '../../../src/frame/roomStart';
import type { ComingItem } from '../../../src/frame/desk';

const lecture = { slug: 'design-101', title: 'Lecture 5', url: 'https://lessons.example/l/5', t: 95, d: 600 };
const now = new Date(2026, 11, 16, 11, 30);
const item = (id: string, kind: string, time: string, date = '2026-12-16'): ComingItem => ({ id, date, time, kind, course: 'design-101', courseTitle: 'Design 101', title: id });

describe('the watch chip', () => {
  beforeEach(() => void (went.length = 0));

  it.each([
    ['play', (d: ReturnType<typeof watchDock>) => d.play?.(), 95],
    ['play from a moment', (d: ReturnType<typeof watchDock>) => d.at?.(312.7), 312],
    ['play from before the start', (d: ReturnType<typeof watchDock>) => d.at?.(-4), 0],
  ])('%s opens the room at the lecture with that second recorded for it', (_, run, t) => {
    run(watchDock(lecture, (s) => s));
    expect(went).toEqual([{ kind: 'room', slug: 'design-101', at: lecture.url }]);
    expect(roomStartFor('design-101')).toEqual({ url: lecture.url, t, play: true });
    expect(roomStartFor('other-course')).toBeNull();
  });

  it('moves where it will start within the lecture when the slider moves', () => {
    watchDock(lecture, (s) => s).seek?.(900);
    expect(leftLecture.get().lecture?.t).toBe(600);
  });
});

describe('the live chip', () => {
  it('is the crit on now, with the rest of today after it, and opens its crit room', () => {
    const heard: unknown[] = [];
    window.addEventListener('kelm-crit-room', (e) => heard.push((e as CustomEvent).detail), { once: true });
    const d = liveDock([item('jury', 'jury', '16:00'), item('crit', 'crit', '11:00'), item('seminar', 'session', '12:15'), item('tomorrow', 'crit', '10:00', '2026-12-17')], now);
    expect(d?.live).toMatchObject({ title: 'crit', course: 'design-101', now: true, charrette: false });
    expect(d?.live?.others?.map((o) => o.key)).toEqual(['seminar', 'jury']);
    d?.open?.('live');
    expect(heard).toMatchObject([{ slug: 'design-101', kind: 'crit', id: 'crit' }]);
  });

  it('opens Live for a session soon, and is absent with nothing on now or soon', () => {
    went.length = 0;
    liveDock([item('seminar', 'session', '12:15')], now)?.open?.('live');
    expect(went).toEqual([{ kind: 'place', id: 'live' }]);
    expect(liveDock([item('jury', 'jury', '16:00'), item('old', 'crit', '07:00')], now)).toBeNull();
  });
});
