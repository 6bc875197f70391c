import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { studioStore } from '../../../src/frame/kit3';
import { ReviewsScreen } from '../../../src/modules/Wire';
import { forgetReviews } from '../../../src/modules/Wire/reviews';
import { makeFakeCore } from '../../frame/fakeCore';
import { panels } from '../../../src/frame/panels';

let core: ReturnType<typeof makeFakeCore>;
const handin = (id: number, state = 'open') => ({ id, kind: 'handin', title: `Work ${id}`, owner: `Maker ${id}`, state });
const answers: Record<string, unknown> = {
  '/v1/wire/d1': { title: 'Design 1', things: [{ id: 20, kind: 'brief', state: 'open' }, { id: 30, kind: 'brief', state: 'open' }] },
  '/v1/wire/d1/thing/20': { id: 20, kind: 'brief', title: 'Stool', due: '2030-01-02 17:00', children: [handin(21), handin(22)], held: [{ handin: 22, kind: 'feedback', body: 'Label the joints' }] },
  '/v1/wire/d1/thing/30': { id: 30, kind: 'brief', title: 'Chair', children: [handin(31, 'returned')], held: [] },
};

let pool: unknown = null;

beforeEach(() => {
  forgetReviews();
  pool = null;
  core = makeFakeCore((cmd, args) => {
    if (cmd !== 'gateway') return null;
    const path = String(args.path);
    if (path.endsWith('/unhold')) return {};
    if (path === '/v1/proof-pool') return pool;
    return answers[path] ?? null;
  });
  setBridge(core.bridge);
  studioStore.set({ signedIn: true, courses: [{ slug: 'd1', title: 'Design 1', teaching: true }, { slug: 's1', title: 'Seed', teaching: true, seed: true }], inbox: { items: [] } });
});
afterEach(cleanup);

describe('the Reviews screen', () => {
  it('queues the briefs that wait, with what waits on them, and leaves seeds and finished briefs out', async () => {
    render(<ReviewsScreen view={{ kind: 'place', id: 't-reviews' }} />);
    await screen.findByText('Hand-ins of Stool');
    expect(screen.getByText('2 hand-ins not returned · Design 1 · feedback kept on 1')).toBeTruthy();
    expect(screen.queryByText('Hand-ins of Chair')).toBeNull();
    expect(core.named('gateway').some((a) => String(a.path).startsWith('/v1/wire/s1'))).toBe(false);
    expect((screen.getByText('Read') as HTMLButtonElement).className).toBe('primary');
  });

  it('letters a brief’s hand-ins, says whose feedback waits, and takes a held text back', async () => {
    render(<ReviewsScreen view={{ kind: 'place', id: 't-reviews', page: 'handins', course: 'd1', brief: 20 }} />);
    await screen.findByText('“Label the joints”');
    expect(screen.getAllByText(/^[AB]$/).map((e) => e.textContent)).toEqual(['A', 'B']);
    expect(screen.getByText('Feedback waits')).toBeTruthy();
    expect((screen.getByText('Return all') as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(screen.getByTitle(/Work 22/));
    fireEvent.click(await screen.findByText('Take it back'));
    await waitFor(() => expect(core.named('gateway').some((a) => a.path === '/v1/wire/d1/thing/22/unhold')).toBe(true));
  });

  it('opens a hand-in beside the list in the panel frame, which carries it into a window of its own and closes it', async () => {
    panels.setEnv({ viewport: 1600, sidebar: 0, canWindow: true });
    render(<ReviewsScreen view={{ kind: 'place', id: 't-reviews', page: 'handins', course: 'd1', brief: 20 }} />);
    fireEvent.click(await screen.findByText('Work 21'));
    const panel = screen.getByRole('complementary', { name: 'Work 21' });
    expect(panel.dataset).toMatchObject({ kind: 'handin', state: 'side' });
    expect(panel.classList.contains('rv-panel')).toBe(true);
    expect(panel.querySelector('[role=separator]')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Work 21' })).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Open in its own window' })));
    expect(core.named('panel_window_open')[0]).toMatchObject({ key: 'handin:d1-21-20', title: 'Work 21' });
    expect(screen.getByText('Work 21 is open in its own window.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Bring it back here' }));
    expect(core.named('panel_window_close')).toEqual([{ key: 'handin:d1-21-20' }]);
    fireEvent.click(screen.getByRole('button', { name: 'Close the panel' }));
    expect(screen.queryByRole('complementary', { name: 'Work 21' })).toBeNull();
    expect(panels.read('handin:d1')).toBeNull();
  });

  it('gives an examiner of the pool the defences, and calibration and hosts under being a good examiner', async () => {
    pool = { inPool: true, admin: false, hostStaff: false };
    render(<ReviewsScreen view={{ kind: 'place', id: 't-reviews' }} />);
    // The pool is read with the talks' own module, loaded when the screen first shows.
    await screen.findByText('Being a good examiner', undefined, { timeout: 15_000 });
    expect(screen.getByText('Talks you examine')).toBeTruthy();
    expect(screen.getByText('Getting ready')).toBeTruthy();
    expect(screen.getByText("Hosts (talks in a host's room, A3)")).toBeTruthy();
  }, 20_000);

  it('keeps the rows away from someone outside the pool', async () => {
    render(<ReviewsScreen view={{ kind: 'place', id: 't-reviews' }} />);
    await screen.findByText('Hand-ins of Stool');
    await waitFor(() => expect(core.named('gateway').some((a) => a.path === '/v1/proof-pool')).toBe(true), { timeout: 15_000 });
    expect(screen.queryByText('Being a good examiner')).toBeNull();
    expect(screen.queryByText('Talks you examine')).toBeNull();
  }, 20_000);
});
