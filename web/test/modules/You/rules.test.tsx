import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { lowAuto, lowSpecOn, macKeyText } from '../../../src/modules/You';
import { useSummaryReady } from '../../../src/modules/Home';
import { localTheme, themeComfort } from '../../../src/modules/Display';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('low-spec mode', () => {
  it.each([
    [4, 8, true],
    [8, 2, true],
    [8, 4, false],
    [undefined, 4, false],
  ])('Auto with %s GB and %s cores is %s', (gb, cores, on) => expect(lowAuto(gb, cores)).toBe(on));

  it('Off on a small computer is off whatever Auto would say', () => expect(lowSpecOn('off', 2, 2)).toBe(false));
});

describe('the Mac key texts', () => {
  it.each([
    ['Ctrl Shift Enter', '⌘⇧Return'],
    ['Ctrl K', '⌘K'],
    ['Alt ← / Alt →', '⌘[ / ⌘]'],
    ['Alt E', '⌃⌥E'],
    ['Alt ↑', '⌥↑'],
    ['Ctrl + / Ctrl −', '⌘+ / ⌘−'],
  ])('%s reads %s', (win, mac) => expect(macKeyText(win)).toBe(mac));
});

describe('the display choices', () => {
  it('signed in, Dark is kept with the account and Dim on this computer', () => {
    expect(localTheme('dark', true)).toBe('system');
    expect(themeComfort('dark')).toEqual({ contrast: 'auto', colours: 'dark' });
    expect(localTheme('dim', true)).toBe('dim');
    expect(themeComfort('dim')).toEqual({ contrast: 'auto', colours: 'dark' });
    expect(localTheme('contrast', false)).toBe('contrast');
  });
});

function Summary({ rest, things }: { rest: boolean; things: boolean }) {
  return <p>{useSummaryReady(rest, things) ? 'ready' : 'waiting'}</p>;
}

describe('Home’s summary', () => {
  it('draws 1.5 s after the rest is read when the person’s things never answer', () => {
    vi.useFakeTimers();
    render(<Summary rest things={false} />);
    act(() => vi.advanceTimersByTime(1400));
    expect(screen.getByText('waiting')).toBeTruthy();
    act(() => vi.advanceTimersByTime(100));
    expect(screen.getByText('ready')).toBeTruthy();
  });

  it('draws after 12 s when the courses never answer', () => {
    vi.useFakeTimers();
    render(<Summary rest={false} things={false} />);
    act(() => vi.advanceTimersByTime(11_999));
    expect(screen.getByText('waiting')).toBeTruthy();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByText('ready')).toBeTruthy();
  });
});
