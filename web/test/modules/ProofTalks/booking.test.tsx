import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { TalkBooking, StudentCheckins } from '../../../src/modules/ProofTalks';
import { makeFakeCore } from '../../frame/fakeCore';

let core: ReturnType<typeof makeFakeCore>;
const slots = {
  slots: [{ id: 's1', when: 'Thu 10:00', minutes: 20, start: '2030-01-03T10:00:00Z' }],
  rooms: [{ id: 'r1', name: 'Library room', start: '2030-01-03T09:30:00Z', end: '2030-01-03T10:10:00Z' }],
  kinds: ['first'],
};

beforeEach(() => {
  core = makeFakeCore((cmd, args) => (cmd === 'gateway' && String(args.path).endsWith('/proof/slots') ? slots : null));
  setBridge(core.bridge);
});
afterEach(cleanup);

describe('the booking panel', () => {
  it('asks for the pack first', () => {
    render(<TalkBooking course="d1" state={{}} onState={() => {}} />);
    expect(screen.getByText('Hand in your pack first; then book a time to talk about your work with an examiner.')).toBeTruthy();
  });

  it('cannot book at a host whose room does not cover the whole time', async () => {
    render(<TalkBooking course="d1" state={{ mine: { id: 'p1' } }} onState={() => {}} />);
    fireEvent.click(await screen.findByLabelText(/Thu 10:00/));
    fireEvent.click(screen.getByLabelText(/At a host/));
    await screen.findByText('No host room is open for that whole time. Choose another time, or another way to talk.');
    expect((screen.getByText('Book this time') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByLabelText(/^Video/));
    await waitFor(() => expect((screen.getByText('Book this time') as HTMLButtonElement).disabled).toBe(false));
  });
});

describe("the student's check-ins", () => {
  it('offers free times only while none is booked and fewer are held than allowed', () => {
    const free = [{ id: 'f1', when: 'Mon 9:00', teacher: 'Tara', minutes: 10 }];
    const { rerender } = render(<StudentCheckins course="d1" state={{ checkins: { n: 2, held: [{ id: 'h1', when: 'Jan 2', mode: 'studio', note: 'Good start' }], booked: null, free } }} onState={() => {}} />);
    expect(screen.getByText('1 of 2 held')).toBeTruthy();
    expect(screen.getByText('Book this check-in')).toBeTruthy();
    rerender(<StudentCheckins course="d1" state={{ checkins: { n: 1, held: [{ id: 'h1', when: 'Jan 2', mode: 'studio', note: '' }], booked: null, free } }} onState={() => {}} />);
    expect(screen.queryByText('Book this check-in')).toBeNull();
    rerender(<StudentCheckins course="d1" state={{ checkins: { n: 2, held: [], booked: null, free: [] } }} onState={() => {}} />);
    expect(screen.getByText('No check-in times are open just now. Your teacher adds them during the term.')).toBeTruthy();
  });
});
