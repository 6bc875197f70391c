// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { TrailCompare, TrailDecisions } from '../../../src/modules/Companion/TrailView';
import type { TrailDecision } from '../../../src/modules/Companion/trail';

afterEach(cleanup);

const decision = (id: string, at: number, extra: Partial<TrailDecision> = {}): TrailDecision => ({
  id, at, topic: 'material', q: `Steel or teak ${id}?`, opts: [{ t: 'Steel' }, { t: 'Teak' }], choice: 0, why: '', sure: 2, pct: null,
  crit: [], mx: null, out: null, links: [], prompt: null, aiq: null, qovi: null, ...extra,
});

describe('the decision list', () => {
  it('counts decisions and those waiting, newest day first', () => {
    const ds = [decision('d1', new Date(2026, 2, 2, 9).getTime()), decision('d2', new Date(2026, 2, 3, 9).getTime(), { out: { o: 'as', at: 1, line: '' } })];
    render(<TrailDecisions decisions={ds} onOpen={() => undefined} />);
    expect(screen.getByText('2 decisions · 1 waiting for what happened')).toBeTruthy();
    const questions = screen.getAllByRole('button').map((b) => b.textContent);
    expect(questions).toEqual(['Steel or teak d2?', 'Steel or teak d1?']);
  });
  it('shows the lede and the empty note with no decisions', () => {
    render(<TrailDecisions decisions={[]} onOpen={() => undefined} />);
    expect(screen.getByText(/No decisions yet/)).toBeTruthy();
  });
});

describe('comparing options', () => {
  it('shows ranges from the scores and keeps the matrix with the decision', () => {
    const onKeep = vi.fn();
    render(<TrailCompare decision={decision('d1', 0, { crit: ['Cost'] })} onKeep={onKeep} />);
    // Unscored: every option spans its whole range and they overlap.
    expect(screen.getAllByText('2 to 6')).toHaveLength(2);
    expect(screen.getByText(/Steel and Teak overlap/)).toBeTruthy();
    fireEvent.change(screen.getByLabelText('How much Cost matters'), { target: { value: '3' } });
    fireEvent.change(screen.getByLabelText('Cost · Steel'), { target: { value: '3' } });
    fireEvent.click(screen.getAllByLabelText('Not sure')[0]!);
    fireEvent.change(screen.getByLabelText('Cost · Teak'), { target: { value: '1' } });
    expect(screen.getByText('6 to 9')).toBeTruthy();
    expect(screen.getByText('3')).toBeTruthy();
    expect(screen.getByText(/Steel comes out ahead/)).toBeTruthy();
    fireEvent.click(screen.getByText('Keep with the decision'));
    expect(onKeep.mock.calls[0]![0]).toMatchObject({ crit: ['Cost'], mx: [{ name: 'Cost', w: 3, s: [3, 1], u: [true, false] }] });
    expect(screen.getByRole('status').textContent).toBe('Kept with the decision · only you');
  });
  it('says when the decision is gone', () => {
    render(<TrailCompare decision={null} onKeep={() => undefined} />);
    expect(screen.getByText('This decision is no longer in your trail.')).toBeTruthy();
  });
});
