import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';

const day = vi.fn();
vi.mock('../../../../src/modules/Office/juries/api', async (orig) => {
  const real = await orig<typeof import('../../../../src/modules/Office/juries/api')>();
  return { ...real, juries: { ...real.juries, day: (...a: unknown[]) => day(...a), work: async () => ({ handin: { files: [] } }) } };
});
const { DayScreen } = await import('../../../../src/modules/Office/juries/DayScreen');

const answer = (today: boolean, phase: string, cur: string | null) => ({
  jury: { stage: 'P1', grp: 'BDes 7th Sem', days: ['2026-11-16'], ended: false },
  panel: { n: 1, room: 'Studio 1', jurors: ['Asha Menon'], guests: [] },
  you: { chair: true },
  today,
  phase,
  day: '2026-11-16',
  cur,
  next: cur === 's1' ? 's2' : null,
  rows: [
    { id: 's1', name: 'Aarav', from: '09:30', to: '10:30', state: cur === 's1' ? 'now' : 'done' },
    { id: 's2', name: 'Diya', from: '10:30', to: '11:30', state: cur === 's2' ? 'now' : 'next' },
  ],
  may: { run: true, work: false, note: true },
  captions: 'off',
  otherDays: [],
  notes: [],
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  day.mockReset();
});

describe('a panel\'s day', () => {
  it('reads itself again every 20 seconds while the panel sits today', async () => {
    vi.useFakeTimers();
    day.mockResolvedValueOnce(answer(true, 'running', 's1')).mockResolvedValue(answer(true, 'running', 's2'));
    render(<DayScreen jury="7" panel={1} onBack={() => undefined} />);
    await act(async () => vi.advanceTimersByTimeAsync(10));
    expect(screen.getByText('Aarav', { selector: '[data-now-name]' })).toBeTruthy();
    await act(async () => vi.advanceTimersByTimeAsync(19_000));
    expect(day).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTimeAsync(1_100));
    expect(day).toHaveBeenCalledTimes(2);
    expect(screen.getByText('Diya', { selector: '[data-now-name]' })).toBeTruthy();
  });

  it.each([
    ['a day that is not today', false, 'ready'],
    ['a day that is over', true, 'done'],
  ])('never refreshes %s', async (_, today, phase) => {
    vi.useFakeTimers();
    day.mockResolvedValue(answer(today, phase, null));
    render(<DayScreen jury="7" panel={1} onBack={() => undefined} />);
    await act(async () => vi.advanceTimersByTimeAsync(65_000));
    expect(day).toHaveBeenCalledTimes(1);
  });

  it('offers only "End the day" to a running day with nobody current and nobody left', async () => {
    day.mockResolvedValue({ ...answer(true, 'running', null), rows: [{ id: 's1', name: 'Aarav', from: '09:30', to: '10:30', state: 'done' }] });
    render(<DayScreen jury="7" panel={1} onBack={() => undefined} />);
    await screen.findByText('End the day');
    const buttons = [...document.querySelectorAll('[data-now] button')].map((b) => b.textContent);
    expect(buttons).toEqual(['End the day']);
  });
});
