import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../../src/platform';
import { studioStore } from '../../../../src/frame/kit3';
import { AccountsScreen, OfficeUnitsPage, resetUnitsMe } from '../../../../src/modules/Office/units';
import { makeFakeCore } from '../../../frame/fakeCore';

// The Office page itself is another module's; here it only has to say what it was asked to embed.
vi.mock('../../../../src/modules/Office', () => ({
  TimetablePage: (p: { unit: string; place: string; embed?: string }) => (
    <p data-embed={p.unit}>
      {p.place} {p.embed}
    </p>
  ),
}));

const unit = (slug: string, short: string) => ({ slug, name: short, short, institution: { slug: 'varo', name: 'Varo Institute' }, domains: [{ domain: 'varo.edu' }] });
const ME = {
  on: true,
  memberships: [
    { unit: unit('design', 'Design'), role: 'head', state: 'active', home: true, address: { email: 'dean@varo.edu' } },
    { unit: unit('craft', 'Craft'), role: 'faculty', state: 'active', address: { email: 'dean@varo.edu', waiting: true } },
  ],
  units: [],
  addresses: [{ domain: 'varo.edu', institution: 'Varo Institute' }],
};

function core() {
  const c = makeFakeCore((cmd, args) => {
    if (cmd !== 'gateway') return null;
    const path = String(args.path);
    if (path === '/v1/units/me') return ME;
    if (path === '/v1/units/handovers/mine') return { handovers: [] };
    // The timetable service gives the head of design a timetable role; craft has no timetable for this person.
    if (path === '/v1/office/design/me') return { roles: ['head'], can: {} };
    if (path === '/v1/office/design/terms') return { terms: [] };
    if (path === '/v1/units/design') return { ...unit('design', 'Design'), name: 'School of Design', kind: 'school', words: { head: 'Dean' } };
    throw { kind: 'http', status: 404, code: 'not-here', message: 'Not here.' };
  });
  setBridge(c.bridge);
  return c;
}
const posts = (c: ReturnType<typeof core>) => c.named('gateway').filter((a) => a.method === 'POST');

beforeEach(() => {
  resetUnitsMe();
  studioStore.set({ signedIn: true, myUser: 'meena', myName: 'Meena Shah' });
});
afterEach(cleanup);

describe('the accounts page', () => {
  it('offers Leave in every membership but the head\'s own', async () => {
    core();
    render(<AccountsScreen page="accounts" />);
    await screen.findByText(/Design · head/);
    expect(document.querySelector('[data-unit="design"]')!.textContent).not.toContain('Leave');
    expect(document.querySelector('[data-unit="craft"]')!.textContent).toContain('Leave');
  });

  it('keeps only six digits in the recheck code and confirms only then', async () => {
    const c = core();
    render(<AccountsScreen page="accounts" />);
    const card = await waitFor(() => {
      const e = document.querySelector<HTMLElement>('[data-recheck="craft"]');
      if (!e) throw new Error('no recheck card yet');
      return e;
    });
    const field = card.querySelector('input[name=code]') as HTMLInputElement;
    const confirm = [...card.querySelectorAll('button')].find((b) => b.textContent === 'Confirm')!;
    fireEvent.change(field, { target: { value: '12a 34' } });
    expect(field.value).toBe('1234');
    expect(confirm.disabled).toBe(true);
    fireEvent.change(field, { target: { value: '1234567' } });
    expect(field.value).toBe('123456');
    expect(confirm.disabled).toBe(false);
    fireEvent.click(confirm);
    await waitFor(() => expect(posts(c).map((a) => [a.path, a.body])).toEqual([['/v1/units/craft/recheck', { code: '123456' }]]));
  });
});

describe('joining an institution', () => {
  it('refuses a line that is not an address before any call', async () => {
    const c = core();
    render(<AccountsScreen page="join" />);
    fireEvent.change(document.querySelector('input[name=address]')!, { target: { value: 'asha@' } });
    fireEvent.click(screen.getByText('Send a code'));
    expect(await screen.findByText('That is not an e-mail address.')).toBeTruthy();
    expect(posts(c)).toEqual([]);
  });
});

describe('the route guard', () => {
  it('says a place of another role is not the person\'s, and calls nothing of it', async () => {
    const c = core();
    render(<OfficeUnitsPage place="joining" unit="craft" />);
    expect(await screen.findByText('This part of the Office is not part of your role in Craft.')).toBeTruthy();
    expect(c.named('gateway').some((a) => String(a.path).startsWith('/v1/units/craft/'))).toBe(false);
  });

  it('lets someone with several Office units choose one when the route names none', async () => {
    core();
    render(<OfficeUnitsPage place="rooms" unit="" />);
    expect(await screen.findByText('Open Design office')).toBeTruthy();
    expect(screen.getByText('Open Craft office')).toBeTruthy();
  });

  it('draws Name and words from the unit’s record and refuses an empty short name before any call', async () => {
    const c = core();
    render(<OfficeUnitsPage place="names" unit="design" />);
    const short = await waitFor(() => {
      const e = document.querySelector<HTMLInputElement>('.ou-names input[name=short]');
      if (!e?.value) throw new Error('not drawn yet');
      return e;
    });
    expect(document.querySelector('[data-preview]')!.textContent).toContain('The Dean of School of Design invites you');
    fireEvent.change(short, { target: { value: ' ' } });
    fireEvent.click(screen.getByText('Save the names'));
    expect(await screen.findByText('A name is needed.')).toBeTruthy();
    expect(posts(c)).toEqual([]);
  });
});

describe('Office today', () => {
  it('embeds the timetable’s today page of each unit whose today page the person may open', async () => {
    core();
    render(<OfficeUnitsPage place="today" unit="design" />);
    await waitFor(() => {
      if (!document.querySelector('[data-embed="design"]')) throw new Error('not embedded yet');
    });
    expect(document.querySelector('[data-embed="design"]')!.textContent).toBe('tt-today today');
    expect(document.querySelector('[data-embed="craft"]')).toBeNull();
    fireEvent.click(screen.getByRole('tab', { name: 'Teaching' }));
    expect(document.querySelector('[data-embed]')).toBeNull();
    fireEvent.click(screen.getByRole('tab', { name: 'Timetable' }));
    expect(document.querySelector('[data-embed="design"]')).not.toBeNull();
  });
});
