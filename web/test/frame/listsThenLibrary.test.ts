import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LISTS_WAIT_MS, loadCourseLists, whenListsRead } from '../../src/frame/courseLists';
import { signedOutFields, studioStore } from '../../src/frame/kit3';

let stop = () => {};
beforeEach(() => {
  studioStore.set({ ...signedOutFields(), signedIn: true });
  vi.useFakeTimers();
});
afterEach(() => {
  stop();
  vi.useRealTimers();
});

describe('reads that wait for the lists', () => {
  it('start as soon as the courses and inbox are in', async () => {
    const after = vi.fn();
    stop = whenListsRead(after);
    await loadCourseLists(async () => ({}));
    await vi.advanceTimersByTimeAsync(0);
    expect(after).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(LISTS_WAIT_MS);
    expect(after).toHaveBeenCalledTimes(1);
  });

  it('start after the wait when a list is slow, and not at all once signed out', async () => {
    const after = vi.fn();
    stop = whenListsRead(after);
    const slow = (path: string) => (path === '/v1/inbox' ? new Promise<unknown>(() => {}) : Promise.resolve({}));
    void loadCourseLists(slow);
    await vi.advanceTimersByTimeAsync(LISTS_WAIT_MS - 1);
    expect(after).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(after).toHaveBeenCalledTimes(1);
    void loadCourseLists(slow);
    studioStore.set({ ...signedOutFields() });
    await vi.advanceTimersByTimeAsync(LISTS_WAIT_MS);
    expect(after).toHaveBeenCalledTimes(1);
  });
});
