import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAutosave, saveThenFetch, type Fields } from '../../../src/modules/CoursePage/papers';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function saver(answer: (f: Fields) => Promise<unknown> = async () => ({})) {
  const sent: Fields[] = [];
  const errors: unknown[] = [];
  const a = createAutosave({
    queueKey: `papers:${Math.random()}`,
    initial: { title: 'Form' },
    send: (f) => {
      sent.push(f);
      return answer(f);
    },
    onChange: () => {},
    onError: (e) => errors.push(e),
  });
  return { a, sent, errors };
}

describe('answers that save themselves', () => {
  it('typing in two fields within 1.2 s sends both in one save, 1.2 s after the last change', async () => {
    const { a, sent } = saver();
    a.change('title', 'Form and Space');
    await vi.advanceTimersByTimeAsync(800);
    a.change('unit', 'Design');
    await vi.advanceTimersByTimeAsync(1100);
    expect(sent).toEqual([]);
    expect(a.status()).toBe('saving');
    await vi.advanceTimersByTimeAsync(100);
    expect(sent).toEqual([{ title: 'Form and Space', unit: 'Design' }]);
    expect(a.changed()).toEqual([]);
    expect(a.status()).toBe('saved');
  });

  it('a key typed again while its save is away stays marked and goes in the next save', async () => {
    let release: () => void = () => {};
    const { a, sent } = saver(() => new Promise((r) => (release = () => r({}))));
    a.change('title', 'One');
    await vi.advanceTimersByTimeAsync(1200);
    a.change('title', 'Two');
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(a.changed()).toEqual(['title']);
    await vi.advanceTimersByTimeAsync(1200);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual([{ title: 'One' }, { title: 'Two' }]);
    expect(a.changed()).toEqual([]);
  });

  it('waits while another action is in flight', async () => {
    const { a, sent } = saver();
    a.busy(true);
    a.change('title', 'X');
    await vi.advanceTimersByTimeAsync(3000);
    expect(sent).toEqual([]);
    a.busy(false);
    await vi.advanceTimersByTimeAsync(1200);
    expect(sent).toEqual([{ title: 'X' }]);
  });

  it('a file asked for with unsaved answers saves them first; when that save fails no file is fetched', async () => {
    const { a, sent, errors } = saver(() => Promise.reject(new Error('offline')));
    a.change('title', 'Y');
    const fetch = vi.fn(async () => 'file');
    expect(await saveThenFetch(a, fetch)).toBeNull();
    expect(sent).toEqual([{ title: 'Y' }]);
    expect(fetch).not.toHaveBeenCalled();
    expect(errors).toHaveLength(1);
    expect(a.changed()).toEqual(['title']);
    const ok = saver();
    ok.a.change('title', 'Z');
    expect(await saveThenFetch(ok.a, fetch)).toBe('file');
    expect(ok.sent).toEqual([{ title: 'Z' }]);
  });
});
