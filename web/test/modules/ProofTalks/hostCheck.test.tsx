import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { DefencesScreen } from '../../../src/modules/ProofTalks/Defences';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(cleanup);

function hostPage(host: Record<string, unknown>) {
  const core = makeFakeCore((cmd, args) => {
    if (cmd !== 'gateway') return null;
    const path = String(args.path);
    if (path === '/v1/proof-pool') return { hostStaff: true };
    if (path === '/v1/proof-defences') return { defences: [] };
    if (path === '/v1/proof-host') return host;
    return {};
  });
  setBridge(core.bridge);
  render(<DefencesScreen tab="hosts" />);
  return core;
}

const posts = (core: ReturnType<typeof makeFakeCore>, path: string) => core.named('gateway').filter((a) => a.path === path).map((a) => a.body);

describe('the host check', () => {
  it('shows the five points of the host compact before its accept button', async () => {
    const core = hostPage({ staff: true, compact: false, places: [], talks: [] });
    const box = await waitFor(() => {
      const el = document.querySelector('[data-host-compact]');
      expect(el).not.toBeNull();
      return el as HTMLElement;
    });
    expect(box.querySelectorAll('li')).toHaveLength(5);
    expect(box.textContent).toContain('The host compact');
    fireEvent.click(screen.getByRole('button', { name: 'I accept the host compact' }));
    await waitFor(() => expect(posts(core, '/v1/proof-host/compact')).toEqual([{}]));
  });

  it('asks who the student is and whether the talk was held here, and records only what the host confirms', async () => {
    const core = hostPage({ staff: true, compact: true, places: [], talks: [{ id: 'd7', when: 'Thu 10:00', check: {} }] });
    const record = await screen.findByRole('button', { name: 'Record the check' });
    expect((record as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByLabelText('Could not check'));
    expect((record as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('Held in your room?')).toBeTruthy();
    fireEvent.click(screen.getByLabelText('No, not held here'));
    fireEvent.click(record);
    const dialog = await screen.findByRole('alertdialog');
    expect(dialog.textContent).toContain('Record “Could not check” and “No, not held here”? The check is recorded once and cannot be changed.');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(posts(core, '/v1/proof-host/check')).toEqual([]);
    fireEvent.click(record);
    await screen.findByRole('alertdialog');
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    await waitFor(() => expect(posts(core, '/v1/proof-host/check')).toEqual([{ defence: 'd7', identity: 'unchecked', held: false }]));
  });

  it('shows a recorded check instead of asking again', async () => {
    hostPage({ staff: true, compact: true, places: [], talks: [{ id: 'd7', when: 'Thu 10:00', check: { done: true, identity: 'match', held: true } }] });
    expect(await screen.findByText(/Recorded: Matches · Yes, held here/)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Record the check' })).toBeNull();
  });
});
