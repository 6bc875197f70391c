import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { mediaKeyAction, neighbours, useMediaReporter, type MediaReporter } from '../../../src/modules/LessonRoom/media';
import { makeFakeCore } from '../../frame/fakeCore';

const lessons = [1, 2, 3].map((n) => ({ url: `https://lessons.kelmtest.ac.in/lesson/l${n}/`, title: `Lesson ${n}` }));
const url = (i: number) => lessons[i]?.url ?? '';
type L = (typeof lessons)[number];

let core: ReturnType<typeof makeFakeCore>;
beforeEach(() => {
  core = makeFakeCore();
  setBridge(core.bridge);
});
afterEach(cleanup);

const flush = () => act(async () => {});

function Room(props: MediaReporter<L>) {
  useMediaReporter(props);
  return null;
}

function room(over: Partial<MediaReporter<L>> = {}): MediaReporter<L> {
  return { ready: true, title: 'Lines and weight', course: 'Form Studio', playing: false, lessons, current: url(1), play: vi.fn(), pause: vi.fn(), open: vi.fn(), ...over };
}

describe('neighbours and keys', () => {
  it.each([
    [0, null, 'Lesson 2'],
    [1, 'Lesson 1', 'Lesson 3'],
    [2, 'Lesson 2', null],
  ])('lesson %i has the lessons around it', (i, previous, next) => {
    const n = neighbours(lessons, `${url(i)}#kelm-t=40`);
    expect([n.previous?.title ?? null, n.next?.title ?? null]).toEqual([previous, next]);
  });

  it('a lesson outside the course has neither', () => {
    expect(neighbours(lessons, 'https://lessons.kelmtest.ac.in/other/')).toEqual({ previous: null, next: null });
  });

  it.each([
    ['play', { next: false, previous: false }, 'play'],
    ['pause', { next: false, previous: false }, 'pause'],
    ['next', { next: true, previous: false }, 'next'],
    ['next', { next: false, previous: true }, null],
    ['previous', { next: false, previous: true }, 'previous'],
    ['stop', { next: true, previous: true }, null],
    [3, { next: true, previous: true }, null],
  ])('the key %j with %j does %j', (key, now, action) => {
    expect(mediaKeyAction(key, now)).toBe(action);
  });
});

describe('the media reporter', () => {
  it('reports the lesson once at the start and on every change, then null when the player is no longer ready', async () => {
    const { rerender } = render(<Room {...room()} />);
    await flush();
    expect(core.named('media_state')).toEqual([{ now: { title: 'Lines and weight', course: 'Form Studio', playing: false, next: true, previous: true } }]);
    rerender(<Room {...room({ playing: true })} />);
    await flush();
    rerender(<Room {...room({ playing: true })} />);
    await flush();
    expect(core.named('media_state')).toHaveLength(2);
    expect(core.named('media_state')[1]).toMatchObject({ now: { playing: true } });
    rerender(<Room {...room({ ready: false })} />);
    await flush();
    expect(core.named('media_state').at(-1)).toEqual({ now: null });
    expect(core.listening('media-key')).toBe(0);
  });

  it('stays silent without a title and reports null when the room goes', async () => {
    const { rerender, unmount } = render(<Room {...room({ title: '' })} />);
    await flush();
    expect(core.named('media_state')).toEqual([]);
    expect(core.listening('media-key')).toBe(0);
    rerender(<Room {...room()} />);
    await flush();
    unmount();
    await flush();
    expect(core.named('media_state').at(-1)).toEqual({ now: null });
  });

  it('answers the media keys with the room\'s own moves', async () => {
    const r = room({ current: url(0) });
    render(<Room {...r} />);
    await flush();
    for (const key of ['play', 'pause', 'next', 'previous', 'rewind']) core.emit('media-key', key);
    expect(r.play).toHaveBeenCalledTimes(1);
    expect(r.pause).toHaveBeenCalledTimes(1);
    expect(r.open).toHaveBeenCalledTimes(1);
    expect(r.open).toHaveBeenCalledWith(lessons[1]);
  });

  it('ignores a failing core', async () => {
    core.setAnswer(() => {
      throw new Error('no');
    });
    const { unmount } = render(<Room {...room()} />);
    await flush();
    unmount();
    await flush();
    expect(core.named('media_state')).toHaveLength(2);
  });
});
