// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { CritList } from '../../../src/modules/Companion/CritList';
import type { CritOffer, CritRef } from '../../../src/modules/Companion/crit';

afterEach(cleanup);

const crit = (id: string, time = ''): CritRef => ({ key: `arch-1--${id}`, id, course: 'arch-1', courseTitle: 'Studio One', date: '2026-03-10', time, title: `Crit ${id}` });
const offers: CritOffer[] = [
  { crit: crit('c001', '14:30'), ready: true, after: false },
  { crit: crit('c002'), ready: false, after: true },
  { crit: crit('c003'), ready: false, after: true },
  { crit: crit('c004'), ready: true, after: false },
  { crit: crit('c005'), ready: false, after: false, cancelled: true },
];

describe('the crit list', () => {
  it('shows the first three standing crits on the week', () => {
    render(<CritList offers={offers} all={false} open={() => undefined} />);
    expect(screen.getAllByRole('listitem').map((li) => li.querySelector('strong')!.textContent)).toEqual(['Getting ready for Crit c001', 'After Crit c002', 'After Crit c003']);
  });
  it('lists every crit with a dismiss for the cancelled one', () => {
    const open = vi.fn();
    const dismiss = vi.fn();
    render(<CritList offers={offers} all open={open} dismiss={dismiss} />);
    expect(screen.getByText('Cancelled: Crit c005')).toBeTruthy();
    expect(screen.getByText(/Taken off the course's key dates/)).toBeTruthy();
    fireEvent.click(screen.getByText('Dismiss'));
    fireEvent.click(screen.getAllByText('Open')[0]!);
    expect(dismiss).toHaveBeenCalledWith('arch-1--c005');
    expect(open).toHaveBeenCalledWith('arch-1--c001');
  });
  it('says when there is no crit', () => {
    render(<CritList offers={[]} all open={() => undefined} />);
    expect(screen.getByText(/No crit in your courses just now/)).toBeTruthy();
  });
});
