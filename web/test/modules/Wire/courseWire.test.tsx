import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { WireView } from '../../../src/modules/Wire';
import { makeFakeCore } from '../../frame/fakeCore';

let core: ReturnType<typeof makeFakeCore>;
let refuseInvite = false;

const course = {
  role: 'teacher',
  title: 'Design 1',
  things: [
    { id: 5, kind: 'brief', kindName: 'Brief', title: 'Chairs', state: 'open', stateName: 'Open', by: 'Asha' },
    { id: 6, kind: 'notice', kindName: 'Notice', title: 'Old notice', state: 'closed', stateName: 'Closed', by: 'Asha' },
  ],
  people: [{ id: 11, name: 'Vikram', email: 'v@x.in', role: 'juror', roleName: 'Juror', state: 'active', ends: '2027-03-01' }],
  jurors: [{ id: 11, name: 'Vikram', role: 'juror' }],
  stream: [{ id: 1, verb: 'handed-in', text: 'Ravi handed in Chairs', by: 'Ravi' }],
};

beforeEach(() => {
  refuseInvite = false;
  core = makeFakeCore((cmd, args) => {
    if (cmd !== 'gateway') return null;
    if (args.path === '/v1/wire/d1') return course;
    if (args.path === '/v1/wire/d1/things') return { id: 40, kind: 'jury', title: 'Crit day', can: [] };
    if (args.path === '/v1/wire/d1/people') {
      if (refuseInvite) throw 'That is not open to you. (403)';
      return { people: [...course.people, { id: 12, name: 'Neha', email: 'n@x.in', role: 'guest', roleName: 'Guest', state: 'invited' }] };
    }
    return null;
  });
  setBridge(core.bridge);
});
afterEach(cleanup);

const posts = (path: string) => core.named('gateway').filter((a) => a.path === path).map((a) => a.body as Record<string, unknown>);
const input = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

describe('the course wire', () => {
  it('lists things going on and closed, the invited people and what happened', async () => {
    render(<WireView slug="d1" />);
    await screen.findByText('Chairs');
    expect(screen.getByText('you teach')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Closed' })).toBeTruthy();
    expect(document.querySelector('[data-person="11"]')?.textContent).toContain('taking part');
    expect(screen.getByText('Ravi handed in Chairs')).toBeTruthy();
  });

  it('makes a jury with its seat, sending every field with the default time', async () => {
    render(<WireView slug="d1" />);
    await screen.findByText('Chairs');
    fireEvent.click(document.querySelector('[data-make-open="jury"]')!);
    const save = screen.getByText('Save the draft') as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(input('Title'), { target: { value: 'Crit day' } });
    fireEvent.change(input('Date'), { target: { value: '2027-02-10' } });
    fireEvent.click(screen.getByLabelText(/Vikram/));
    fireEvent.click(screen.getByLabelText('On the community seat'));
    fireEvent.click(save);
    await waitFor(() => expect(posts('/v1/wire/d1/things')).toHaveLength(1));
    const sent = posts('/v1/wire/d1/things')[0]!;
    expect([sent.kind, sent.title, sent.due, sent.jurors, sent.community, sent.rubric]).toEqual(['jury', 'Crit day', '2027-02-10 10:00', [11], 11, []]);
  });

  it('sends an invitation only for a likely address, and keeps what was typed when it fails', async () => {
    render(<WireView slug="d1" />);
    await screen.findByText('Chairs');
    fireEvent.click(document.querySelector('[data-make-open="invite"]')!);
    const send = screen.getByText('Send the invitation') as HTMLButtonElement;
    fireEvent.change(input('E-mail address'), { target: { value: 'n@x' } });
    expect(send.disabled).toBe(true);
    fireEvent.change(input('E-mail address'), { target: { value: 'n@x.in' } });
    refuseInvite = true;
    fireEvent.click(send);
    await screen.findByText('That is not open to you.');
    expect(input('E-mail address').value).toBe('n@x.in');
    refuseInvite = false;
    fireEvent.click(send);
    await screen.findByText('The invitation is on its way.');
    expect(document.querySelector('[data-person="12"]')).toBeTruthy();
    expect(posts('/v1/wire/d1/people')[1]).toMatchObject({ email: 'n@x.in', role: 'juror' });
  });
});
