import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import { OFFICE_WAIT_MS, useOfficeGuard } from '../../../src/modules/App/useGuards';
import { navStore, studioStore } from '../../../src/frame/kit3';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the office guard', () => {
  it.each([
    ['goes Home after 4 s when the office identity never loads', null, false, OFFICE_WAIT_MS, 'home'],
    ['waits while it may still load', null, false, OFFICE_WAIT_MS - 1, 'office'],
    ['goes Home at once for someone not office staff', 'ana', false, 0, 'home'],
    ['stays for office staff', 'ana', true, OFFICE_WAIT_MS * 2, 'office'],
  ] as const)('%s', (_n, user, staff, wait, want) => {
    vi.useFakeTimers();
    studioStore.set({ signedIn: true, myUser: user, staff });
    navStore.set({ view: { kind: 'office', place: 'today' } });
    renderHook(() => useOfficeGuard());
    act(() => vi.advanceTimersByTime(wait));
    expect(navStore.get().view.kind).toBe(want);
  });
});
