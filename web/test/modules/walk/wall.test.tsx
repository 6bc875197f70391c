import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setBridge } from '../../../src/platform';
import { isNew, moveDesk, PictureShelf, readWall, seenKey, timeLeft, WalkView, WallView } from '../../../src/modules/walk';
import { makeFakeCore } from '../../frame/fakeCore';
import { ApiError, errorText } from '../../../src/frame/apiCore';
import { LOOKS_ERRORS } from '../../../src/modules/Looks';

const items = (n: number) =>
  Array.from({ length: n }, (_, i) => ({ owner: `s${i}`, id: `20261201-120000-${String(i).padStart(4, '0')}`, title: `Piece ${i}`, byName: `Student ${i}`, at: 1000 + i, wallAt: 1000 + i, kind: i % 10 === 9 ? 'note' : 'pin', text: 'A note' }));

const tick = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
});

describe('the wall rules', () => {
  it.each([
    ['nothing is new on a first visit', { at: 5000, wallAt: 5000 }, null, false],
    ['put up after the last visit', { at: 5000, wallAt: 5000 }, 4000, true],
    ['put on the wall after the last visit though made before', { at: 1000, wallAt: 5000 }, 4000, true],
    ['seen before', { at: 1000, wallAt: 2000 }, 4000, false],
  ])('%s', (_, item, last, fresh) => expect(isNew(item, last)).toBe(fresh));

  it('reads items, notes and the instructor role; the last visit is kept per person, course and charrette', () => {
    const w = readWall({ items: [{ owner: 'a', id: '1', title: 'T', kind: 'note', text: 'hi' }, { owner: 'b', id: '2' }], role: 'instructor' }, 'form');
    expect(w.items.map((i) => [i.kind, i.course])).toEqual([['note', 'form'], ['pin', 'form']]);
    expect(w.instructor).toBe(true);
    expect([seenKey('ben', 'form'), seenKey('ben', 'form', 'ch1')]).toEqual(['kelm-wall-seen:ben:form', 'kelm-wall-seen:ben:form:ch1']);
  });

  it.each([
    [0, 1, 3, 1],
    [2, 1, 3, 2],
    [0, -1, 3, 0],
    [0, 1, 0, 0],
  ])('a move from desk %i by %i of %i lands on %i', (at, step, count, to) => expect(moveDesk(at, step, count)).toBe(to));

  it('charrette time reads [h:]mm:ss; error words follow the looks rules', () => {
    expect([timeLeft(65_000), timeLeft(3_725_000), timeLeft(-5)]).toEqual(['01:05', '1:02:05', '00:00']);
    expect(errorText(new Error('signed-out'), LOOKS_ERRORS)).toBe('Sign in again to use Looks.');
    expect(errorText(new ApiError({ kind: 'http', status: 409, message: 'needsProject' }), LOOKS_ERRORS)).toBe('Start your project first.');
    expect(errorText(new ApiError({ kind: 'http', status: 404, message: 'not on the wall' }), LOOKS_ERRORS)).toBe('not on the wall');
  });

  it('fetches each picture once, four at a time, and a failed one again when asked later', async () => {
    const waits: ((v: unknown) => void)[] = [];
    const fails = new Set(['/v1/pins/s1/form/1/picture']);
    const asked: string[] = [];
    const shelf = new PictureShelf((p) => {
      asked.push(p);
      return new Promise((res, rej) => waits.push((v) => (fails.has(p) ? rej(new Error('x')) : res(v))));
    });
    const list = readWall({ items: Array.from({ length: 6 }, (_, i) => ({ owner: `s${i}`, id: '1' })) }, 'form').items;
    shelf.want(list);
    shelf.want(list);
    expect(asked).toHaveLength(4);
    for (let i = 0; i < 6; i++) {
      waits[i]!({ mime: 'image/png', data: 'AA' });
      await Promise.resolve();
      await new Promise((r) => setTimeout(r, 0));
    }
    expect(asked).toHaveLength(6);
    expect(shelf.picture(list[0]!)).toBe('data:image/png;base64,AA');
    expect(shelf.picture(list[1]!)).toBeUndefined();
    fails.clear();
    shelf.want(list);
    expect(asked).toHaveLength(7);
  });
});

describe('the class wall screen', () => {
  beforeEach(() => vi.useFakeTimers({ now: 10_000 }));

  it('draws 200 pieces, marks the new ones, refreshes every 15 s and keeps the visit on leaving', async () => {
    localStorage.setItem('kelm-wall-seen:ben:form', '1150');
    const core = makeFakeCore((cmd, args) => {
      if (cmd !== 'gateway') return null;
      if (args.path === '/v1/me') return { username: 'ben' };
      if (args.path === '/v1/courses/form/wall') return { items: items(200), role: 'instructor' };
      if (String(args.path).endsWith('/picture')) return { mime: 'image/png', data: 'AA' };
      return null;
    });
    setBridge(core.bridge);
    const close = vi.fn();
    const view = render(<WallView course="form" courseTitle="Form" close={close} />);
    await tick(50);
    expect(document.querySelectorAll('[data-wall-item]')).toHaveLength(200);
    expect(screen.getByText('You see every piece, hidden ones included.')).toBeTruthy();
    expect(document.querySelectorAll('.wall-new')).toHaveLength(49);
    expect(document.querySelectorAll('.wall-note')).toHaveLength(20);
    const wallReads = () => core.named('gateway').filter((a) => a.path === '/v1/courses/form/wall').length;
    expect(wallReads()).toBe(1);
    await tick(15_000);
    expect(wallReads()).toBe(2);
    // Opening a piece shows it large; Escape closes it, then the wall.
    fireEvent.click(screen.getByText('Piece 3'));
    expect(screen.getByRole('dialog', { name: 'Piece 3' })).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(close).toHaveBeenCalled();
    view.unmount();
    expect(localStorage.getItem('kelm-wall-seen:ben:form')).toBe(String(Date.now()));
  }, 20_000);

  it('an empty charrette wall waits while it runs and says so after', async () => {
    setBridge(makeFakeCore((cmd) => (cmd === 'gateway' ? { items: [] } : null)).bridge);
    render(<WallView course="form" courseTitle="Form" charrette={{ id: 'ch1', title: 'Chairs in an hour', endsAt: 10_000 + 65_000 }} close={() => {}} />);
    await tick(10);
    expect(screen.getByText('The wall fills as pieces are pinned.')).toBeTruthy();
    expect(screen.getByText('01:05 left')).toBeTruthy();
    await tick(66_000);
    expect(screen.getByText('The charrette is over.')).toBeTruthy();
  });
});

describe('the studio walk', () => {
  beforeEach(() => vi.useFakeTimers({ now: 10_000 }));

  it('goes desk to desk with Alt+Left and Alt+Right and stays put at either end', async () => {
    setBridge(makeFakeCore((cmd, args) => (cmd === 'gateway' && args.path === '/v1/courses/form/walk' ? { pins: items(3) } : cmd === 'gateway' ? { mime: 'image/png', data: 'AA' } : null)).bridge);
    render(<WalkView course="form" courseTitle="Form" close={() => {}} />);
    await tick(10);
    expect(screen.getByText('Desk 1 of 3')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'ArrowLeft', altKey: true });
    expect(screen.getByText('Desk 1 of 3')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'ArrowRight', altKey: true });
    fireEvent.keyDown(window, { key: 'ArrowRight', altKey: true });
    fireEvent.keyDown(window, { key: 'ArrowRight', altKey: true });
    expect(screen.getByText('Desk 3 of 3')).toBeTruthy();
    expect(document.querySelector('.walk-desk')?.textContent).toContain('Piece 2');
  });

  it('without pins says there is nothing to walk', async () => {
    setBridge(makeFakeCore((cmd) => (cmd === 'gateway' ? { pins: [] } : null)).bridge);
    render(<WalkView course="form" courseTitle="Form" close={() => {}} />);
    await tick(10);
    expect(screen.getByText('No pieces are pinned for the walk.')).toBeTruthy();
  });
});
