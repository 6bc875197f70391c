import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../../src/platform';
import { studioStore } from '../../../../src/frame/kit3';
import { Joining } from '../../../../src/modules/Office/units/Joining';
import { makeFakeCore } from '../../../frame/fakeCore';

const REQUESTS = [
  { id: 7, name: 'Ravi Menon', role: 'faculty', state: 'open', asked: '2026-08-10', lapses: '2026-08-24', evidence: { address: 'varo.edu', others: [{ unit: 'Craft', role: 'faculty' }, { unit: 'Lab', role: 'staff' }] }, move: { person: 'yes', headYes: false }, mayAnswer: true },
  { id: 8, name: 'Asha Rao', role: 'student', state: 'open', evidence: { address: 'varo.edu', others: [] }, mayAnswer: true },
];

beforeEach(() => {
  studioStore.set({ signedIn: true, myUser: 'meena', myName: 'Meena Shah' });
  const c = makeFakeCore((cmd, args) => {
    if (cmd !== 'gateway') return null;
    const path = String(args.path);
    if (path === '/v1/units/design/requests') return { requests: REQUESTS };
    if (path === '/v1/units/design/members') return { members: [] };
    if (path === '/v1/units/design/invitations') return { invitations: [] };
    throw { kind: 'http', status: 404, code: 'not-here', message: 'Not here.' };
  });
  setBridge(c.bridge);
});
afterEach(cleanup);

describe("a join request's dialog", () => {
  it.each([
    ['7', 'Also a member of: Craft (faculty), Lab (staff)', 'A move from another unit. They: yes. Their head: not yet.'],
    ['8', 'No other memberships.', null],
  ])('request %s shows the other memberships and the move state', async (id, others, move) => {
    render(<Joining unit="design" />);
    fireEvent.click((await screen.findAllByRole('button')).find((b) => b.closest(`[data-request="${id}"]`))!);
    expect(document.querySelector('[data-request-others]')?.textContent).toBe(others);
    expect(document.querySelector('[data-request-move]')?.textContent ?? null).toBe(move);
  });
});
