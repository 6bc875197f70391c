import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { bannerCheck, freshnessText, resetUpdatesForTest, UpdateBanner } from '../../../src/modules/updates';
import { markDirty } from '../../../src/frame/dirty';
import { setBridge } from '../../../src/platform';
import { makeFakeCore } from '../../frame/fakeCore';

const SIX_HOURS = 21_600_000;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(100 * SIX_HOURS);
  resetUpdatesForTest();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function setVisibility(state: 'visible' | 'hidden') {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  document.dispatchEvent(new Event('visibilitychange'));
}

describe('the update banner', () => {
  it('checks at start, again when the timer fires 500 ms early, and after seven hours hidden at once', async () => {
    const core = makeFakeCore((cmd) => (cmd === 'check_update' ? { version: '0.6.0', notes: 'Faster' } : null));
    setBridge(core.bridge);
    render(<UpdateBanner />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText('A new version of Kelm Studio is ready (0.6.0).')).toBeTruthy();
    expect(core.named('check_update')).toHaveLength(1);
    // A check 500 ms short of six hours still counts as due.
    await act(async () => {
      await bannerCheck(Date.now() + 500);
      await vi.advanceTimersByTimeAsync(SIX_HOURS);
    });
    expect(core.named('check_update')).toHaveLength(3);
    setVisibility('hidden');
    await act(() => vi.advanceTimersByTimeAsync(7 * 3600_000));
    expect(core.named('check_update')).toHaveLength(3);
    setVisibility('visible');
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(core.named('check_update')).toHaveLength(4);
  });

  it('after Later no banner shows for the page’s life, whatever later checks find', async () => {
    setBridge(makeFakeCore((cmd) => (cmd === 'check_update' ? { version: '0.6.0' } : null)).bridge);
    render(<UpdateBanner />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole('button', { name: 'Later' }));
    await act(() => vi.advanceTimersByTimeAsync(SIX_HOURS));
    expect(screen.queryByText(/A new version/)).toBeNull();
  });

  it('when the person declines to leave unsaved work, nothing installs; a failed install says why', async () => {
    const core = makeFakeCore((cmd) => {
      if (cmd === 'check_update') return { version: '0.6.0' };
      if (cmd === 'install_update') throw 'There is no new version to install.';
      return null;
    });
    setBridge(core.bridge);
    render(<UpdateBanner />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    markDirty('editor', true);
    fireEvent.click(screen.getByRole('button', { name: 'Install and restart' }));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    fireEvent.click(document.querySelector('.confirm-card .pane-btn') as HTMLElement);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(core.named('install_update')).toHaveLength(0);
    markDirty('editor', false);
    fireEvent.click(screen.getByRole('button', { name: 'Install and restart' }));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(core.named('install_update')).toHaveLength(1);
    expect(screen.getByText('The new version did not install (There is no new version to install.). Your work is safe; try again later.')).toBeTruthy();
  });
});

describe('the freshness text', () => {
  it.each([
    [{ state: 'stale', belowFloor: true, floor: '0.5.0', expires: 0 }, 'This version is below the safe minimum (0.5.0). Install the update as soon as you can.'],
    [{ state: 'refused' }, "The update feed's freshness record did not check out. Tell your institute's operator."],
    [{ state: 'missing' }, ''],
    [{ state: 'fresh' }, ''],
  ])('%o', (f, text) => expect(freshnessText(f)).toBe(text));
});
