import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { StudioMomentPages } from '../../../src/modules/MomentsAndTrash';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(cleanup);

// jsdom neither lays out nor scrolls: here a list is as tall as its inner height says, scrolling moves its offset
// and reports it, as a browser does.
const own = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollTop');
const ownHeight = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollHeight');
const scrollTo = Element.prototype.scrollTo;
beforeAll(() => {
  const at = new WeakMap<Element, number>();
  Object.defineProperty(Element.prototype, 'scrollHeight', { configurable: true, get() { return parseFloat((this.firstElementChild as HTMLElement | null)?.style.height ?? '') || 0; } });
  Object.defineProperty(Element.prototype, 'scrollTop', { configurable: true, get() { return at.get(this) ?? 0; }, set(v: number) { at.set(this, v); } });
  Element.prototype.scrollTo = function (this: Element, o?: ScrollToOptions | number) {
    this.scrollTop = typeof o === 'object' ? (o.top ?? 0) : 0;
    this.dispatchEvent(new Event('scroll'));
  } as Element['scrollTo'];
});
afterAll(() => {
  if (own) Object.defineProperty(Element.prototype, 'scrollTop', own);
  if (ownHeight) Object.defineProperty(Element.prototype, 'scrollHeight', ownHeight);
  Element.prototype.scrollTo = scrollTo;
});

const COUNT = 10_000;
const now = Date.now();
const moments = Array.from({ length: COUNT }, (_, i) => ({
  id: `m${i}`,
  at: now - i * 600_000,
  room: i % 2 ? 'form' : 'light',
  course: i % 2 ? 'form' : 'light',
  courseTitle: i % 2 ? 'Form' : 'Light',
  origin: 'easel',
  place: { title: `Easel ${i}` },
  pins: [],
  words: i % 3 ? '' : `Words of ${i}`,
  kind: null,
  kept: null,
}));

function draw() {
  setBridge(makeFakeCore((cmd) => (cmd === 'qovi_moments' ? { user: 'sam', moments } : cmd === 'caught_trash_list' ? [] : null)).bridge);
  render(<StudioMomentPages page="moments" setPage={() => {}} back={() => {}} open={() => {}} take={async () => false} />);
}

describe('the Moments page with many moments', () => {
  it('draws only a window of its rows, quickly', async () => {
    const started = performance.now();
    draw();
    await screen.findByText('Easel 0');
    const firstDraw = performance.now() - started;
    const rows = document.querySelectorAll('[data-moment]');
    expect(rows.length).toBeGreaterThan(0);
    expect(rows.length).toBeLessThan(60);
    expect(screen.getByRole('list').getAttribute('aria-label')).toBe('Moments');
    expect(rows[0]!.closest('[role=listitem]')!.getAttribute('aria-setsize')).toBe(String(COUNT));
    console.info(`Moments page, ${COUNT} moments: first draw ${firstDraw.toFixed(0)} ms, ${rows.length} rows in the page`);
    // Drawing every row took about 17 s here; a window stays well under a second on a quiet machine.
    expect(firstDraw).toBeLessThan(10_000);
  }, 30_000);

  it('moves between rows with the arrow keys and End, past the drawn window', async () => {
    draw();
    const first = (await screen.findByText('Easel 0')).closest('button')!;
    first.focus();
    fireEvent.keyDown(first, { key: 'ArrowDown' });
    expect(document.activeElement?.textContent).toContain('Easel 1');
    fireEvent.keyDown(document.activeElement!, { key: 'End' });
    expect(await screen.findByText(`Easel ${COUNT - 1}`)).toBeTruthy();
    await new Promise((r) => setTimeout(r, 0));
    expect(document.activeElement?.textContent).toContain(`Easel ${COUNT - 1}`);
    expect(document.querySelectorAll('[data-moment]').length).toBeLessThan(60);
  }, 30_000);
});
