import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { TimetablePage } from '../../../../src/modules/Office';
import { $ } from '../../../../src/modules/Office/model/client';
import { lookAs } from '../../../../src/modules/Office/sample/sample';
import { freshSample } from '../model/fixture';

// jsdom has no pointer events; a mouse event with a pointer id stands in.
if (typeof window.PointerEvent === 'undefined') {
  class PointerEvent extends MouseEvent {
    pointerId: number;
    constructor(type: string, init: PointerEventInit = {}) {
      super(type, init);
      this.pointerId = init.pointerId ?? 1;
    }
  }
  Object.assign(window, { PointerEvent });
}

beforeEach(() => {
  freshSample();
  lookAs('head');
});
afterEach(cleanup);

async function board() {
  render(<TimetablePage place="tt-board" unit="tavrel" unitShort="Tavrel" go={() => {}} />);
  await waitFor(() => expect(document.querySelectorAll('[data-blk]').length).toBeGreaterThan(0), { timeout: 10_000 });
  return [...document.querySelectorAll<HTMLElement>('[data-blk]')];
}

function drag(el: HTMLElement, dx: number) {
  fireEvent.pointerDown(el, { button: 0, clientX: 100, clientY: 100, pointerId: 1 });
  fireEvent.pointerMove(el, { clientX: 100 + dx, clientY: 100, pointerId: 1 });
  fireEvent.pointerUp(el, { clientX: 100 + dx, clientY: 100, pointerId: 1 });
}

describe('the board', () => {
  it('is loaded once: the page drawn again with the same person does not load the Office anew', async () => {
    const calendar = vi.spyOn($, 'calendar');
    const page = <TimetablePage place="tt-board" unit="tavrel" unitShort="Tavrel" go={() => {}} />;
    const { rerender } = render(page);
    await waitFor(() => expect(document.querySelectorAll('[data-blk]').length).toBeGreaterThan(0), { timeout: 10_000 });
    const once = calendar.mock.calls.length;
    rerender(<TimetablePage place="tt-board" unit="tavrel" unitShort="Tavrel" go={() => {}} />);
    rerender(page);
    await act(async () => {
      await new Promise((r) => setTimeout(r, 50));
    });
    expect(calendar.mock.calls.length).toBe(once);
    calendar.mockRestore();
  }, 30_000);

  it('a drag of 5 pixels selects the block; a drag of one column proposes the move and draws the ghosts', async () => {
    const blocks = await board();
    const el = blocks.find((b) => !b.textContent?.includes('!'))!;
    const id = el.dataset.blk!;
    drag(el, 5);
    expect(el.getAttribute('aria-pressed')).toBe('true');
    expect(screen.queryByText(/^Proposed:/)).toBeNull();
    drag(document.querySelector<HTMLElement>(`[data-blk="${id}"]`)!, 84);
    await waitFor(() => expect(screen.getByRole('heading', { name: /^Proposed:/ })).toBeTruthy());
    expect(document.querySelector(`[data-propblk="${id}"]`)).not.toBeNull();
    expect(screen.getByText('was here')).toBeTruthy();
    // The proposal reads the move itself and the calendar it now crosses.
    expect(screen.getByRole('heading', { name: 'The move' })).toBeTruthy();
    expect(screen.getByText(/^Studio days: \d+ → \d+$/)).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Calendar' })).toBeTruthy();
    expect(screen.getByText(/^(Holidays it now crosses:|No new holidays crossed\.)$/)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Find a week' })).toBeTruthy();
  }, 30_000);

  it('a drag that adds a clash shows it in the proposal; kept, it lands in the draft', async () => {
    const blocks = await board();
    const before = ((await $.boardRaw('A')) as { draft: { ops: unknown[] } }).draft.ops.length;
    let found = false;
    for (const b of blocks) {
      const id = b.dataset.blk!;
      for (const dx of [84, -84, 168, -168]) {
        drag(document.querySelector<HTMLElement>(`[data-blk="${id}"]`)!, dx);
        if (document.querySelector('[data-new-clashes]')) {
          found = true;
          break;
        }
        const cancel = screen.queryByRole('button', { name: 'Cancel' });
        if (cancel) act(() => fireEvent.click(cancel));
      }
      if (found) break;
    }
    expect(found).toBe(true);
    expect(document.querySelector('[data-new-clashes]')!.textContent).toMatch(/new clash/);
    fireEvent.change(screen.getByRole('combobox', { name: 'Reason' }), { target: { value: 'other' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Keep in the draft' })));
    await waitFor(async () => expect(((await $.boardRaw('A')) as { draft: { ops: unknown[] } }).draft.ops.length).toBe(before + 1));
  }, 60_000);
});
