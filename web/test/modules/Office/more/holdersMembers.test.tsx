import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, configure, fireEvent, render, screen, within } from '@testing-library/react';
import { setBridge } from '../../../../src/platform';
import { RolesPlace } from '../../../../src/modules/Office/more/Roles';
import { RoleHolders } from '../../../../src/modules/Office/more/RoleInvites';
import { forgetTerms, officeState, setUnit, type OfficeMe } from '../../../../src/modules/Office/model/model';
import { SOURCE_KEY } from '../../../../src/modules/Office/model/source';
import { makeFakeCore } from '../../../frame/fakeCore';

// The holders table lists the unit's own members beside the role holders, for the Head and the office on a real
// server; their unit role is never taken away here.

let fake: ReturnType<typeof makeFakeCore>;
const meOf = (roles: string[]): OfficeMe =>
  (officeState({ roles, can: { roles: true, office: true }, dept: { key: 'tavrel', short: 'Tavrel', words: { head: 'Head' } }, today: '2026-08-30', person: { name: 'Asha Rao' } }, null) as { me: OfficeMe }).me;

beforeEach(() => {
  localStorage.clear();
  forgetTerms();
  setUnit('tavrel');
  fake = makeFakeCore((cmd, a) => {
    if (cmd !== 'gateway') return null;
    const path = String(a.path);
    if (path === '/v1/units/tavrel/members')
      return {
        members: [
          { id: 11, name: 'Ravi Kumar', role: 'faculty', state: 'active' },
          { id: 12, name: 'Tara Student', role: 'student', state: 'active' },
          { id: 13, name: 'Asha Rao', role: 'head', state: 'active', me: true },
        ],
      };
    if (path.endsWith('/roles'))
      return { roles: [{ id: 'h1', name: 'Asha Rao', role: 'head', fromUnit: true, now: true }], people: [], programmes: [], headless: false, matrix: { roles: [], caps: [], cells: {} } };
    if (path.endsWith('/claims')) return { claims: [] };
    return {};
  });
  setBridge(fake.bridge);
});
afterEach(cleanup);
// A loaded machine may take more than the default second to answer and draw.
configure({ asyncUtilTimeout: 10_000 });

const paths = () => fake.named('gateway').map((a) => String(a.path));

describe('members in the holders table', () => {
  it('the Head sees active members with their unit role, and taking it away is refused', async () => {
    render(<RolesPlace me={meOf(['head'])} />);
    const row = (await screen.findByText('Ravi Kumar')).closest('tr') as HTMLElement;
    expect(within(row).getByText('faculty')).toBeTruthy();
    expect(within(row).getByText('Unit role')).toBeTruthy();
    expect(screen.queryByText('Tara Student')).toBeNull();
    // the Head's own row from the unit is not listed twice
    expect(screen.getAllByText('Asha Rao')).toHaveLength(1);
    const puts = fake.named('gateway').filter((a) => a.method).length;
    fireEvent.click(within(row).getByRole('button', { name: 'Take away' }));
    expect(await screen.findByText('A unit role: changed in People › Members and joining.')).toBeTruthy();
    expect(fake.named('gateway').filter((a) => a.method)).toHaveLength(puts);
  });

  it.each([
    ['a programme coordinator', ['coord'], ''],
    ['the Head in the sample', ['head'], 'fixture'],
  ])('%s does not read them', async (_n, roles, source) => {
    if (source) localStorage.setItem(SOURCE_KEY, source);
    render(<RolesPlace me={meOf(roles)} />);
    // the sample server's data loads on first use, which may take a while
    expect(await screen.findByText('Who has a role', {}, { timeout: 20_000 })).toBeTruthy();
    expect(paths()).not.toContain('/v1/units/tavrel/members');
  }, 30_000);
});

describe('the give-a-role form', () => {
  const mayGive = (yes: boolean): OfficeMe =>
    (officeState({ roles: yes ? ['head'] : ['viewer'], can: { roles: yes, office: true }, dept: { key: 'tavrel', short: 'Tavrel', words: { head: 'Head' } }, today: '2026-08-30', person: { name: 'Asha Rao' } }, null) as { me: OfficeMe }).me;
  const roles = { holders: [], people: [{ id: 2, name: 'Teacher Two' }], programmes: [], headless: false } as unknown as Parameters<typeof RoleHolders>[0]['roles'];
  const form = () => screen.getByRole('heading', { name: 'Give a role' }).closest('section') as HTMLElement;
  const choices = () => within(form()).getAllByRole('combobox').map((s) => (s as HTMLSelectElement).value);

  it("follows the person's rights as they arrive until a role is chosen, and keeps a role chosen", () => {
    const { rerender } = render(<RoleHolders me={mayGive(false)} roles={roles} reload={async () => {}} />);
    expect(choices()).toEqual(['2', 'head']);
    rerender(<RoleHolders me={mayGive(true)} roles={roles} reload={async () => {}} />);
    expect(choices()).toEqual(['2', 'office']);
    fireEvent.change(within(form()).getAllByRole('combobox')[1]!, { target: { value: 'viewer' } });
    rerender(<RoleHolders me={mayGive(true)} roles={{ ...roles }} reload={async () => {}} />);
    expect(choices()).toEqual(['2', 'viewer']);
  });
});
