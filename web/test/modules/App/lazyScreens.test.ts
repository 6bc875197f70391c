import { describe, expect, it } from 'vitest';
import { Suspense, createElement } from 'react';
import { act, render, screen } from '@testing-library/react';
import { chunk, laterOutlet, lazyScreen, loadOnEvent } from '../../../src/modules/App/lazyScreens';

// A stand-in module that, like the screen modules, starts answering its event when it is loaded.
function eventModule(event: string) {
  const seen: unknown[] = [];
  let loads = 0;
  const c = chunk(async () => {
    loads += 1;
    window.addEventListener(event, (e) => seen.push((e as CustomEvent<unknown>).detail));
    return {};
  });
  return { c, seen, loads: () => loads };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('screens loaded on first use', () => {
  it('an event that comes before its module is loaded loads it and reaches it once', async () => {
    const m = eventModule('t-open-a');
    loadOnEvent('t-open-a', m.c);
    window.dispatchEvent(new CustomEvent('t-open-a', { detail: { place: 'tt-board' } }));
    await settle();
    expect(m.loads()).toBe(1);
    expect(m.seen).toEqual([{ place: 'tt-board' }]);
    window.dispatchEvent(new CustomEvent('t-open-a', { detail: 2 }));
    expect(m.seen).toEqual([{ place: 'tt-board' }, 2]);
  });

  it('events that come while the module loads all reach it, in order', async () => {
    const m = eventModule('t-open-c');
    loadOnEvent('t-open-c', m.c);
    window.dispatchEvent(new CustomEvent('t-open-c', { detail: { slug: 'none' } }));
    window.dispatchEvent(new CustomEvent('t-open-c', { detail: { slug: 'form-101' } }));
    await settle();
    expect(m.loads()).toBe(1);
    expect(m.seen).toEqual([{ slug: 'none' }, { slug: 'form-101' }]);
  });

  it('a failed load loses nothing after it: the next event loads the module again', async () => {
    const seen: unknown[] = [];
    let tries = 0;
    const c = chunk(async () => {
      tries += 1;
      if (tries === 1) throw new Error('offline');
      window.addEventListener('t-open-d', (e) => seen.push((e as CustomEvent<unknown>).detail));
      return {};
    });
    loadOnEvent('t-open-d', c);
    window.dispatchEvent(new CustomEvent('t-open-d', { detail: 1 }));
    await settle();
    expect(seen).toEqual([]);
    window.dispatchEvent(new CustomEvent('t-open-d', { detail: 2 }));
    await settle();
    expect(tries).toBe(2);
    expect(seen).toEqual([2]);
  });

  it('a module already loaded by its screen gets the event once, not again', async () => {
    const m = eventModule('t-open-b');
    loadOnEvent('t-open-b', m.c);
    await m.c.load();
    window.dispatchEvent(new CustomEvent('t-open-b', { detail: 1 }));
    await settle();
    expect(m.seen).toEqual([1]);
    expect(m.loads()).toBe(1);
  });

  it('a screen whose chunk was loaded beforehand is drawn at once, without its fallback', async () => {
    const c = chunk(async () => ({ Shown: ({ word }: { word: string }) => createElement('p', null, word) }));
    const Shown = lazyScreen(c, (m) => m.Shown);
    const draw = (word: string) =>
      render(createElement(Suspense, { fallback: createElement('p', null, 'waiting') }, createElement(Shown, { word })));
    await act(() => c.load());
    draw('one');
    expect(screen.getByText('one')).toBeTruthy();
    expect(screen.queryByText('waiting')).toBeNull();
  });

  it('a screen drawn before its chunk is in waits behind its fallback', async () => {
    const c = chunk(async () => ({ Shown: ({ word }: { word: string }) => createElement('p', null, word) }));
    const Shown = lazyScreen(c, (m) => m.Shown);
    render(createElement(Suspense, { fallback: createElement('p', null, 'waiting') }, createElement(Shown, { word: 'two' })));
    expect(screen.getByText('waiting')).toBeTruthy();
    expect(await screen.findByText('two')).toBeTruthy();
  });

  it('an outlet draws nothing and loads nothing while the page draws; then its chunk loads and it is drawn', async () => {
    let loads = 0;
    const c = chunk(async () => {
      loads += 1;
      return { Shown: () => createElement('p', null, 'outlet') };
    });
    const Outlet = laterOutlet(c, (m) => m.Shown);
    render(createElement(Outlet));
    expect(screen.queryByText('outlet')).toBeNull();
    await act(() => new Promise((r) => requestAnimationFrame(() => r(undefined))));
    expect(loads).toBe(0);
    expect(await screen.findByText('outlet', {}, { timeout: 2000 })).toBeTruthy();
    expect(loads).toBe(1);
    // Loaded, another outlet of it is drawn at once, and the chunk is not asked for again.
    render(createElement(Outlet));
    expect(screen.getAllByText('outlet')).toHaveLength(2);
    await c.load();
    expect(loads).toBe(1);
  });
});

