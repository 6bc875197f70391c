import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { VisitingPlace } from '../../../../src/modules/Office/more/Visiting';
import { sentWithout, withoutRow } from '../../../../src/modules/Office/more/visiting';
import { $ } from '../../../../src/modules/Office/model/client';
import { dateText, type OfficeMe } from '../../../../src/modules/Office/model';

// The panels render in jsdom; a loaded machine makes the first render slow.
vi.setConfig({ testTimeout: 30_000 });

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  document.querySelectorAll('.confirm-back').forEach((n) => n.remove());
});

const batches = [
  { id: 'b1', name: 'BDes 1st Sem', state: 'checked' },
  { id: 'b2', name: 'MDes 1st Year ID', state: 'waiting' },
  { id: 'b3', name: 'BDes 3rd Sem', state: 'again' },
];

describe('sending a month without every check', () => {
  it.each([
    ['open', { mayWithout: true, waitDays: 5 }, true, 'os.vd.withoutOpen'],
    ['opening on a date', { mayWithout: false, waitDays: 5, withoutFrom: '2026-09-08' }, false, 'os.vd.withoutFrom'],
    ['opening later', { mayWithout: false, waitDays: 5 }, false, 'os.vd.withoutLater'],
  ])('names the batches not checked and says when it is %s', (_, more, open, key) => {
    const row = withoutRow({ batches, ...more })!;
    expect(row.batches).toBe('MDes 1st Year ID, BDes 3rd Sem');
    expect(row.open).toBe(open);
    expect(row.line.key).toBe(key);
    expect(row.line.vars.n).toBe(5);
  });
  it('is not offered once every batch has checked', () => {
    expect(withoutRow({ batches: [batches[0]], mayWithout: true })).toBeNull();
  });
  it('reads the batches a month was sent without, by name or as given', () => {
    expect(sentWithout({ without: ['MDes 1st Year ID', { id: 'b3', name: 'BDes 3rd Sem' }] })).toBe('MDes 1st Year ID, BDes 3rd Sem');
    expect(sentWithout({})).toBe('');
  });
});

const office = {
  dept: { id: 'tavrel', short: 'Tavrel' },
  words: { head: 'Head' },
  roles: ['office'],
  role: 'office',
  today: '2026-09-10',
  term: { id: 'autumn-2026', name: 'Autumn 2026' },
} as unknown as OfficeMe;

const month = (more: Record<string, unknown>) => ({
  month: '2026-08',
  monthName: 'August 2026',
  months: [{ month: '2026-08', state: 'waiting' }],
  rows: [],
  batches,
  sent: null,
  canSend: 'Waiting for MDes 1st Year ID and BDes 3rd Sem to check August 2026.',
  waitDays: 5,
  ...more,
});

describe('the visiting-days place', () => {
  it('asks before sending without the checks, then sends and says who did not check', async () => {
    vi.spyOn($, 'termsList').mockResolvedValue({ terms: [] });
    const read = vi.spyOn($, 'visitMonth').mockResolvedValue(month({ mayWithout: true }));
    const sent = vi.spyOn($, 'visitSent').mockResolvedValue({ undo: 'u1' } as never);
    render(<VisitingPlace me={office} />);
    const button = await screen.findByRole('button', { name: 'Send without the check of MDes 1st Year ID, BDes 3rd Sem…' });
    expect(screen.getByText('5 working days have passed since the month ended: it may be sent without every check.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Mark August 2026 sent' }) as HTMLButtonElement).disabled).toBe(true);

    // Cancelling the question sends nothing.
    fireEvent.click(button);
    let dialog = await waitFor(() => document.querySelector<HTMLElement>('.confirm-card')!);
    expect(dialog.textContent).toContain('Send August 2026 without every check?');
    fireEvent.click([...dialog.querySelectorAll('button')].find((b) => b.textContent !== 'Send it' && b.textContent !== '✕')!);
    await waitFor(() => expect(document.querySelector('.confirm-card')).toBeNull());
    expect(sent).not.toHaveBeenCalled();

    fireEvent.click(button);
    dialog = await waitFor(() => document.querySelector<HTMLElement>('.confirm-card')!);
    fireEvent.click([...dialog.querySelectorAll('button')].find((b) => b.textContent === 'Send it')!);
    await screen.findByText('August 2026 marked sent, not checked by MDes 1st Year ID, BDes 3rd Sem');
    expect(sent).toHaveBeenCalledWith('2026-08', true, 'autumn-2026');
    expect(read.mock.calls.length).toBeGreaterThan(1);
  });

  it('keeps the button disabled until the working days have passed, saying from when', async () => {
    vi.spyOn($, 'termsList').mockResolvedValue({ terms: [] });
    vi.spyOn($, 'visitMonth').mockResolvedValue(month({ mayWithout: false, withoutFrom: '2026-09-08' }));
    render(<VisitingPlace me={office} />);
    const button = await screen.findByRole('button', { name: /^Send without the check of/ });
    expect((button as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText(`It may be sent without every check from ${dateText('2026-09-08')}, 5 working days after the month ends.`)).toBeTruthy();
  });

  it('says a month sent without every check was sent without them', async () => {
    vi.spyOn($, 'termsList').mockResolvedValue({ terms: [] });
    vi.spyOn($, 'visitMonth').mockResolvedValue(month({ sent: { by: 'Office Person', at: '2026-09-09 10:00:00', without: ['MDes 1st Year ID'] } }));
    render(<VisitingPlace me={office} />);
    await screen.findByText(/^August 2026 marked sent by Office Person, .*, without the check of MDes 1st Year ID\./);
    expect(screen.queryByRole('button', { name: /^Send without/ })).toBeNull();
  });
});
