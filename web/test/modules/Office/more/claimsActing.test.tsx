import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { ClaimPanel } from '../../../../src/modules/Office/more/Roles';
import { mayTakeClaimBack, orderNotes, orderTitle, type ClaimGroup } from '../../../../src/modules/Office/more/roles';
import { $ } from '../../../../src/modules/Office/model/client';
import { dateText, type OfficeMe } from '../../../../src/modules/Office/model';

// The panels render in jsdom; a loaded machine makes the first render slow.
vi.setConfig({ testTimeout: 30_000 });

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  document.querySelectorAll('.confirm-back').forEach((n) => n.remove());
});

const words = { head: 'HoD', lead: 'platform lead', you: 'you', office: 'the office', date: (d: string) => `<${d}>` };
const order = { id: 9, name: 'Ravi', role: 'head', acting: true, state: 'open', from: '2026-09-01', to: '2026-09-30', order: 'IDS 41', at: '2026-08-20 10:00:00', until: '2026-09-03' };

describe('acting orders among the claims', () => {
  it.each([
    ['the recorder', { ...order, byMe: true }, 'Asha', false, 'os.cl.order', { by: 'you' }],
    ['another recorder', { ...order, recordedBy: 'Meena' }, 'Asha', false, 'os.cl.order', { by: 'Meena' }],
    ['no recorder said', order, 'Asha', false, 'os.cl.order', { by: 'the office' }],
    ['the person named, with a Head', order, 'Ravi', false, 'os.cl.namesYou', { who: 'HoD' }],
    ['the person named, without a Head', order, 'Ravi', true, 'os.cl.namesYou', { who: 'platform lead' }],
    ['the person named, once answered', { ...order, state: 'confirmed' }, 'Ravi', false, 'os.cl.order', { by: 'the office' }],
  ])('reads the order for %s', (_, c, caller, headless, key, vars) => {
    const t = orderTitle(c, caller, headless, words);
    expect(t.key).toBe(key);
    expect(t.vars).toMatchObject({ name: 'Ravi', head: 'HoD', from: '<2026-09-01>', to: '<2026-09-30>', ref: 'IDS 41', ...vars });
  });

  it.each<[string, Record<string, unknown>, ClaimGroup, boolean, string[]]>([
    ['recorded with a Head', order, 'recorded', false, ['os.cl.waitsHead', 'os.cl.lapses']],
    ['recorded without a Head', order, 'recorded', true, ['os.cl.waitsLead', 'os.cl.lapses']],
    ['to answer', order, 'answer', false, ['os.cl.lapses']],
    ['answered', { ...order, state: 'declined' }, 'done', false, []],
  ])('notes an order %s', (_, c, group, headless, keys) => {
    expect(orderNotes(c, group, headless, (d) => d).map((n) => n.key)).toEqual(keys);
  });

  it('offers taking back an open order the caller recorded, and the caller’s own open claim', () => {
    expect(mayTakeClaimBack(order, 'recorded')).toBe(true);
    expect(mayTakeClaimBack({ ...order, acting: false }, 'recorded')).toBe(false);
    expect(mayTakeClaimBack({ role: 'coord', state: 'open' }, 'mine')).toBe(true);
    expect(mayTakeClaimBack({ role: 'coord', state: 'declined' }, 'mine')).toBe(false);
    expect(mayTakeClaimBack(order, 'answer')).toBe(false);
  });
});

const meOf = (name: string, roles: string[], headless = false) =>
  ({
    dept: { id: 'tavrel', short: 'Tavrel' },
    words: { head: 'Head' },
    roles,
    role: roles[0],
    faculty: name,
    person: { name },
    account: name.toLowerCase(),
    claim: { coord: true },
    coordProgrammes: ['BDes'],
    headless,
    today: '2026-08-20',
    term: { id: 'autumn-2026', name: 'Autumn 2026' },
  }) as unknown as OfficeMe;

const claimsAnswer = (claims: unknown[]) => ({ claims, claimable: { coord: true as const }, programmes: ['BDes'], days: null });

describe('the claims panel with acting orders', () => {
  it('shows the office its recorded order and takes it back after asking', async () => {
    vi.spyOn($, 'claims').mockResolvedValue(claimsAnswer([{ ...order, byMe: true, can: 'The Head confirms an acting order.' }]));
    const withdraw = vi.spyOn($, 'withdrawClaim').mockResolvedValue({});
    render(<ClaimPanel me={meOf('Asha', ['office'])} />);
    const line = `Order: Ravi as acting Head, ${dateText('2026-09-01')} to ${dateText('2026-09-30')} (order IDS 41, recorded by you)`;
    await screen.findByText(line);
    const row = document.querySelector('[data-claim="9"]')!;
    expect(row.textContent).toContain('Waits for the Head');
    expect(row.textContent).toContain(`Lapses on ${dateText('2026-09-03')} if nobody answers`);
    expect(row.textContent).not.toContain('The Head confirms an acting order.');
    expect(screen.getByText('You recorded')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Take the order back' }));
    const dialog = await waitFor(() => document.querySelector<HTMLElement>('.confirm-card')!);
    expect(dialog.textContent).toContain('Take the order back?');
    expect(withdraw).not.toHaveBeenCalled();
    fireEvent.click([...dialog.querySelectorAll('button')].find((b) => b.textContent === 'Take the order back')!);
    await screen.findByText('The order for Ravi is taken back');
    expect(withdraw).toHaveBeenCalledWith(9);
  });

  it('tells the person named that the order waits for the platform lead', async () => {
    vi.spyOn($, 'claims').mockResolvedValue(claimsAnswer([{ ...order, can: 'The platform lead confirms it.' }]));
    render(<ClaimPanel me={meOf('Ravi', ['faculty'], true)} />);
    await screen.findByText(`An order names you as acting Head, ${dateText('2026-09-01')} to ${dateText('2026-09-30')} (order IDS 41), waiting for the platform lead`);
    expect(screen.queryByRole('button', { name: 'Confirm' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Take the order back' })).toBeNull();
  });

  it.each([
    ['a numeric undo', 12, true],
    ['an undo that is not a number', 'u7', false],
  ])('confirms an order with %s', async (_, undo, offered) => {
    vi.spyOn($, 'claims').mockResolvedValue(claimsAnswer([{ ...order, can: true }]));
    const answer = vi.spyOn($, 'answerClaim').mockResolvedValue({ undo });
    const back = vi.spyOn($, 'undo').mockResolvedValue({});
    render(<ClaimPanel me={meOf('Teacher One', ['head'])} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Confirm' }));
    await screen.findByText(`Ravi is acting Head, ${dateText('2026-09-01')} to ${dateText('2026-09-30')}`);
    expect(answer).toHaveBeenCalledWith(9, 'confirmed');
    const undoButton = screen.queryByRole('button', { name: 'Undo' });
    expect(!!undoButton).toBe(offered);
    if (undoButton) {
      fireEvent.click(undoButton);
      await waitFor(() => expect(back).toHaveBeenCalledWith('12'));
    }
  });

  it('declines an order in the order’s own words', async () => {
    vi.spyOn($, 'claims').mockResolvedValue(claimsAnswer([{ ...order, can: true }]));
    vi.spyOn($, 'answerClaim').mockResolvedValue({});
    render(<ClaimPanel me={meOf('Teacher One', ['head'])} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Decline' }));
    await screen.findByText('The order for Ravi as acting Head is declined');
  });
});
