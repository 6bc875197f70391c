import { describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { MoreMenu, placeMenu, Screen } from '../../../src/frame/kit3';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const win = { width: 1200, height: 800 };
const size = { width: 200, height: 300 };
const btn = (top: number, right = 600) => ({ top, bottom: top + 30, left: right - 30, right });

describe('menu placement', () => {
  it('goes below when it fits, above when only that fits, else on the roomier side cut to it', () => {
    expect(placeMenu(btn(100), size, win, 8)).toEqual({ top: 134, left: 400, covers: 0 });
    expect(placeMenu(btn(700), size, win, 8)).toMatchObject({ top: 396 });
    const tall = { width: 200, height: 1000 };
    expect(placeMenu(btn(500), tall, win, 60)).toEqual({ top: 60, left: 400, maxHeight: 436, covers: 0 });
    expect(placeMenu(btn(200), tall, win, 60)).toEqual({ top: 234, left: 400, maxHeight: 558, covers: 0 });
  });

  it('stays 8 px inside the window', () => {
    expect(placeMenu(btn(100, 50), size, win, 8).left).toBe(8);
  });

  it('steps right of a rectangle to keep clear, else left of it, else says how much it still covers', () => {
    const avoid = { top: 0, bottom: 800, left: 350, right: 650 };
    expect(placeMenu(btn(100), size, win, 8, avoid)).toMatchObject({ left: 658, covers: 0 });
    const wide = { top: 0, bottom: 800, left: 300, right: 1100 };
    expect(placeMenu(btn(100), size, win, 8, wide)).toMatchObject({ left: 92, covers: 0 });
    const all = { top: 0, bottom: 800, left: 100, right: 1150 };
    expect(placeMenu(btn(100), size, win, 8, all)).toMatchObject({ left: 400, covers: 208 });
  });

  it('a menu of nothing but separators draws no button', async () => {
    const host = document.createElement('div');
    document.body.append(host);
    const root = createRoot(host);
    await act(async () => root.render(<MoreMenu label="Course" items={['hr', { group: 'More', items: ['hr'] }, 'hr']} />));
    expect(host.innerHTML).toBe('');
    root.unmount();
  });

  it('tells its caller "closed" when it goes away while open', async () => {
    const host = document.createElement('div');
    document.body.append(host);
    const root = createRoot(host);
    const heard = vi.fn();
    await act(async () => root.render(<MoreMenu label="Course" items={[{ label: 'Open', action: () => {} }]} onOpenChange={heard} />));
    await act(async () => host.querySelector('button')!.click());
    expect(document.querySelector('[role="menu"]')).not.toBeNull();
    await act(async () => root.unmount());
    expect(heard.mock.calls).toEqual([[true], [false]]);
  });
});

describe('framed screen', () => {
  it('covers only the content area and makes the rest of it inert until it closes', async () => {
    const content = document.createElement('main');
    content.className = 'content';
    const page = document.createElement('section');
    const host = document.createElement('div');
    content.append(page, host);
    document.body.append(content);
    const root = createRoot(host);
    const back = vi.fn();
    await act(async () => root.render(<Screen label="Sheet" onBack={back} framed>x</Screen>));
    const screen = document.querySelector<HTMLElement>('.v3-screen.is-framed')!;
    expect(screen.getAttribute('aria-modal')).toBeNull();
    expect(page.inert).toBe(true);
    screen.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(back).toHaveBeenCalledOnce();
    await act(async () => root.unmount());
    expect(page.inert).toBe(false);
    content.remove();
  });
});
