import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createMapSaver, mapErrorText, mapKey, readHelpStore, resetTermLink, syncTermEnd, termEndOf } from '../../../src/modules/Companion/aimap';
import { clientOver } from './clientOver';

function core(fail: Record<string, unknown> = {}, answers: Record<string, unknown> = {}) {
  const calls: [string, Record<string, unknown> | undefined][] = [];
  const invoke = (async (name: string, args?: Record<string, unknown>) => {
    calls.push([name, args]);
    if (name in fail) throw fail[name];
    return answers[name] ?? null;
  });
  return { invoke: clientOver(invoke), calls };
}

describe('the store link', () => {
  it('normalises the store', () => {
    expect(readHelpStore({ events: {}, drafts: [], maps: { a: 1 }, termEnd: NaN })).toEqual({ events: [], drafts: {}, maps: { a: 1 }, termEnd: null });
  });
  it.each([
    [{ term: { end: '2026-04-30' } }, new Date(2026, 4, 1).getTime()],
    [{ term: { end: '2026-12-31T00:00:00Z' } }, new Date(2027, 0, 1).getTime()],
    [{ term: { end: '30/04/2026' } }, null],
    [{}, null],
  ])('term end of %j', (home, want) => expect(termEndOf(home)).toBe(want));
  it.each([
    ['arch-1', 3, 'arch-1--3'],
    ['arch-1', null, 'arch-1--course'],
  ])('map key of %s and %s', (course, brief, want) => expect(mapKey(course, brief)).toBe(want));
  it('cleans error texts', () => expect(mapErrorText(new Error('[x] no data folder (500)'))).toBe('no data folder'));
  it('brings the term in step once per person, again after a failure', async () => {
    resetTermLink();
    const bad = core({ gateway: new Error('offline') });
    await syncTermEnd(bad.invoke, 'ana');
    const good = core({}, { gateway: { term: { end: '2026-04-30' } } });
    await syncTermEnd(good.invoke, 'ana');
    await syncTermEnd(good.invoke, 'ana');
    expect(good.calls.map((c) => c[0])).toEqual(['gateway', 'aihelp_term']);
    await syncTermEnd(good.invoke, 'ben');
    expect(good.calls).toHaveLength(4);
  });
});

describe('saving a map', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());
  const mark = (line: string) => ({ U: { s: 2 as const, line, out: false, at: 5 }, I: { s: null, line: '', out: false } });

  it('saves the last change 350 ms after it', async () => {
    const { invoke, calls } = core();
    const saver = createMapSaver({ core: invoke, onSaved: () => undefined, onError: () => undefined, now: () => 9 });
    saver.change('arch-1--3', mark('a'));
    await vi.advanceTimersByTimeAsync(200);
    saver.change('arch-1--3', mark('ab'));
    await vi.advanceTimersByTimeAsync(349);
    expect(calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toEqual([['aihelp_map_save', { key: 'arch-1--3', json: JSON.stringify({ stages: { U: { s: 2, line: 'ab', out: false, at: 5 }, I: { s: null, line: '', out: false, at: 9 } } }) }]]);
  });
  it('keeps a line typed just before leaving the screen', async () => {
    const { invoke, calls } = core();
    const saver = createMapSaver({ core: invoke, onSaved: () => undefined, onError: () => undefined });
    saver.change('arch-1--3', mark('typed at the last moment'));
    await saver.flush();
    expect(calls).toHaveLength(1);
    expect(String(calls[0]![1]!.json)).toContain('typed at the last moment');
    await vi.advanceTimersByTimeAsync(1000);
    expect(calls).toHaveLength(1);
  });
  it('shows a failure and clears it with the next success', async () => {
    const errors: (string | null)[] = [];
    const bad = core({ aihelp_map_save: new Error('Error: the disk is full') });
    const saver = createMapSaver({ core: bad.invoke, onSaved: () => undefined, onError: (e) => errors.push(e) });
    saver.change('k--1', mark('x'));
    await saver.flush();
    const good = createMapSaver({ core: core().invoke, onSaved: () => undefined, onError: (e) => errors.push(e) });
    good.change('k--1', mark('x'));
    await good.flush();
    expect(errors).toEqual(['the disk is full', null]);
  });
  it('saves a waiting map before another map changes', async () => {
    const { invoke, calls } = core();
    const saver = createMapSaver({ core: invoke, onSaved: () => undefined, onError: () => undefined });
    saver.change('a--1', mark('x'));
    saver.change('a--2', mark('y'));
    await saver.flush();
    expect(calls.map((c) => c[1]!.key)).toEqual(['a--1', 'a--2']);
  });
});
