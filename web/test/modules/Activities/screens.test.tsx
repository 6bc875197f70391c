import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { ActivityView } from '../../../src/modules/Activities/ActivityView';
import { lastDays, startBody } from '../../../src/modules/Activities/Start';
import { drawKolam, type Ctx } from '../../../src/modules/Activities/draw';
import { ACT_ERRORS } from '../../../src/modules/Activities/api';
import { ApiError, errorText } from '../../../src/frame/apiCore';
import { readPlay, resetPlay } from '../../../src/modules/Activities/hooks';
import type { ActivityAnswer } from '../../../src/modules/Activities/rules';
import { makeFakeCore } from '../../frame/fakeCore';

// A context that records the paths drawn: every beginPath starts a new list of points.
function recorder() {
  const paths: [number, number][][] = [];
  const ctx = {
    fillStyle: '',
    strokeStyle: '',
    lineWidth: 1,
    lineCap: 'butt',
    lineJoin: 'miter',
    beginPath: () => void paths.push([]),
    moveTo: (x: number, y: number) => void paths.at(-1)!.push([x, y]),
    lineTo: (x: number, y: number) => void paths.at(-1)!.push([x, y]),
    quadraticCurveTo: (_cx: number, _cy: number, x: number, y: number) => void paths.at(-1)!.push([x, y]),
    stroke: () => {},
    fill: () => {},
    arc: () => {},
    fillRect: () => {},
    setLineDash: () => {},
    drawImage: () => {},
  };
  return { ctx: ctx as unknown as Ctx, paths };
}

describe('the kolam board', () => {
  const stroke = { points: [[100, 100], [150, 120], [200, 100]] as [number, number][], ink: 'rice' as const };
  const strokes = (paths: [number, number][][]) => paths.filter((p) => p.length === 3);

  it.each([
    ['turn4', [[100, 100], [620, 100], [620, 620], [100, 620]]],
    ['mirror4', [[100, 100], [620, 100], [100, 620], [620, 620]]],
    ['mirror2', [[100, 100], [620, 100]]],
    ['none', [[100, 100]]],
  ] as const)('with %s one stroke is drawn from %j', (guides, starts) => {
    const r = recorder();
    drawKolam(r.ctx, { n: 7, guides, ground: 'floor', strokes: [{ ...stroke, guides }] }, false);
    expect(strokes(r.paths).map((p) => p[0])).toEqual(starts);
  });

  it('turns each copy a quarter more about the centre, through the midpoints of its points', () => {
    const r = recorder();
    drawKolam(r.ctx, { n: 7, guides: 'turn4', ground: 'paper', strokes: [{ ...stroke, guides: 'turn4' }] }, false);
    // first copy: start, the midpoint of the middle and last points, the last point
    expect(strokes(r.paths)[0]).toEqual([[100, 100], [175, 110], [200, 100]]);
    expect(strokes(r.paths)[1]).toEqual([[620, 100], [610, 175], [620, 200]]);
  });

  it('shows the guides on screen (one line for Mirror 2 ways, two otherwise) and leaves them out of the picture', () => {
    const lines = (guides: 'mirror2' | 'mirror4', withGuides: boolean) => {
      const r = recorder();
      drawKolam(r.ctx, { n: 5, guides, ground: 'floor', strokes: [] }, withGuides);
      return r.paths.filter((p) => p.length === 2);
    };
    expect(lines('mirror2', true)).toEqual([[[360, 0], [360, 720]]]);
    expect(lines('mirror4', true)).toHaveLength(2);
    expect(lines('mirror4', false)).toHaveLength(0);
  });

  it('keeps each stroke under the guides it was drawn with', () => {
    const r = recorder();
    drawKolam(r.ctx, { n: 7, guides: 'none', ground: 'floor', strokes: [{ ...stroke, guides: 'mirror2' }] }, false);
    expect(strokes(r.paths)).toHaveLength(2);
  });
});

describe('starting an activity', () => {
  it('sends six minutes for live sketch rounds, the chosen minutes for other live kinds, and a last day for anytime', () => {
    const f = { kind: 'sketch' as const, mode: 'live' as const, minutes: 15, until: '2027-01-09', group: 'teams' as const, object: '  A chair ' };
    expect(startBody(f)).toEqual({ kind: 'sketch', mode: 'live', minutes: 6, until: null, group: 'teams', object: 'A chair' });
    expect(startBody({ ...f, kind: 'words' })).toMatchObject({ minutes: 15, until: null });
    expect(startBody({ ...f, mode: 'anytime' })).toMatchObject({ minutes: null, until: '2027-01-09' });
  });

  it('offers a last day from today to 59 days ahead', () => {
    const days = lastDays(new Date(2027, 0, 30));
    expect([days.length, days[0]!.value, days[7]!.value, days[59]!.value]).toEqual([60, '2027-01-30', '2027-02-06', '2027-03-30']);
  });

  it('shows a signed-out failure as the sign-in message and others without their status', () => {
    expect(errorText(new ApiError({ kind: 'signed_out', message: 'signed-out' }), ACT_ERRORS)).toBe('Sign in again to use Looks.');
    expect(errorText(new ApiError({ kind: 'http', status: 404, message: 'no activity' }), ACT_ERRORS)).toBe('no activity');
  });
});

type State = { answer: ActivityAnswer; posts: Record<string, unknown>[] };

function serve(slug: string, state: State) {
  const core = makeFakeCore((cmd, args) => {
    if (cmd !== 'gateway') return null;
    const path = String(args.path);
    if (path.startsWith(`/v1/courses/${slug}/activity?items=1`)) return { ...state.answer };
    if (path === `/v1/courses/${slug}/activity` && args.method === 'POST') {
      state.posts.push(args.body as Record<string, unknown>);
      return { ok: true };
    }
    return {};
  });
  setBridge(core.bridge);
  return core;
}

function draw() {
  const pad = document.querySelector('[data-act=pad]')!;
  fireEvent.pointerDown(pad, { clientX: 10, clientY: 10, pointerId: 1 });
  fireEvent.pointerMove(pad, { clientX: 60, clientY: 40, pointerId: 1 });
  fireEvent.pointerUp(pad, { pointerId: 1 });
}

describe('the activity view', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(recorder().ctx as never);
    vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockReturnValue('data:image/jpeg;base64,SKETCH');
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  // A live sketch activity whose server clock runs 100 s ahead of this computer, started `ago` seconds ago.
  const sketch = (ago: number, extra: Partial<ActivityAnswer> = {}): ActivityAnswer => {
    const server = Date.now() / 1000 + 100;
    return {
      activity: { kind: 'sketch', mode: 'live', start: server - ago, end: server - ago + 125, round: 20, gap: 5, rounds: 5, object: 'A chair', groups: [{ id: 'g', name: 'Class' }] },
      items: [],
      mine: { g: 'g', name: 'Class' },
      role: 'student',
      now: server,
      ...extra,
    };
  };

  it('sends the drawing of a round once, on its own, when the round closes on the server clock', async () => {
    const state: State = { answer: sketch(5), posts: [] };
    serve('s1', state);
    render(<ActivityView slug="s1" close={() => {}} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText(/Joining sends nothing/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Join in' }));
    // Without the skew this round would not have begun.
    expect(document.querySelector('[data-act=sketch] h3')!.textContent).toMatch(/^Round 1 of 5: A chair, as it is · 00:1[456]$/);
    draw();
    // a second at a time, as the clock is redrawn
    const seconds = async (n: number) => {
      for (let i = 0; i < n; i++) await act(() => vi.advanceTimersByTimeAsync(1_000));
    };
    await seconds(14);
    expect(state.posts).toEqual([]);
    // the round closes 20 s after its start; the next one begins 5 s later
    await seconds(4);
    expect(state.posts).toEqual([{ action: 'add', type: 'sketch', round: 1, img: 'SKETCH' }]);
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(state.posts).toHaveLength(1);
  });

  it('Done sends at once, and the round closing afterwards sends nothing more', async () => {
    const state: State = { answer: sketch(2), posts: [] };
    serve('s2', state);
    render(<ActivityView slug="s2" close={() => {}} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole('button', { name: 'Join in' }));
    draw();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Done' })));
    expect(state.posts).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(25_000));
    expect(state.posts).toHaveLength(1);
  });

  it('polls every 3 s while a live activity runs, and every 12 s once it has ended', async () => {
    const state: State = { answer: sketch(5), posts: [] };
    const core = serve('s3', state);
    render(<ActivityView slug="s3" close={() => {}} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    const reads = () => core.named('gateway').filter((a) => String(a.path).includes('?items=1')).length;
    const first = reads();
    await act(() => vi.advanceTimersByTimeAsync(9_000));
    expect(reads() - first).toBe(3);
    state.answer = sketch(500);
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(screen.getByText('It has ended')).toBeTruthy();
    const ended = reads();
    await act(() => vi.advanceTimersByTimeAsync(11_000));
    expect(reads()).toBe(ended);
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(reads()).toBe(ended + 1);
  });

  it('a student takes back their own word after the question; Enter sends a word, not while composing', async () => {
    const server = Date.now() / 1000;
    const state: State = {
      answer: {
        activity: { kind: 'words', mode: 'anytime', start: server - 60, end: server + 3600, object: 'Water' },
        items: [{ id: 7, kind: 'word', g: 'g', text: 'river', byName: 'Sam', mine: true }],
        mine: { g: 'g', name: 'Class' },
        role: 'student',
        now: server,
      },
      posts: [],
    };
    serve('w1', state);
    render(<ActivityView slug="w1" close={() => {}} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole('button', { name: 'Join in' }));
    expect(screen.getByText('The next word starts with “R”.')).toBeTruthy();
    const field = screen.getByRole('textbox', { name: 'The next word' });
    fireEvent.change(field, { target: { value: 'rain' } });
    fireEvent.keyDown(field, { key: 'Enter', isComposing: true });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(state.posts).toEqual([]);
    fireEvent.keyDown(field, { key: 'Enter' });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(state.posts).toEqual([{ action: 'add', type: 'word', text: 'rain' }]);
    fireEvent.click(screen.getByRole('button', { name: 'Take back' }));
    expect(document.querySelector('.confirm-card')?.textContent).toContain('Take this back? It comes off for everyone.');
    await act(async () => (document.querySelector('.confirm-card button.primary') as HTMLButtonElement).click());
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(state.posts.at(-1)).toEqual({ action: 'takeback', id: 7 });
  });

  it('a teacher is told nothing is counted and may end the activity after the question', async () => {
    const state: State = { answer: { ...sketch(5), role: 'instructor' }, posts: [] };
    serve('t1', state);
    render(<ActivityView slug="t1" close={() => {}} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText(/Teachers are not shown who is here/)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Join in' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'End now' }));
    await act(async () => (document.querySelector('.confirm-card button.primary') as HTMLButtonElement).click());
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(state.posts).toEqual([{ action: 'end' }]);
  });
});

describe('the play switch', () => {
  afterEach(() => resetPlay());

  it('is off until /v1/me says play is true, and tells the page once it changes', async () => {
    const heard: unknown[] = [];
    const on = (e: Event) => heard.push((e as CustomEvent).detail);
    window.addEventListener('kelm-play', on);
    await readPlay(async () => ({ username: 'sam' }));
    resetPlay();
    await readPlay(async () => ({ username: 'sam', play: true }));
    await readPlay(async () => ({ play: false }));
    window.removeEventListener('kelm-play', on);
    expect(heard).toEqual([true]);
  });
});
