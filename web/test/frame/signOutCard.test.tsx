import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { SignOutCard } from '../../src/frame/SignOutCard';
import { navStore, studioStore } from '../../src/frame/kit3';
import { setBridge } from '../../src/platform';
import { makeFakeCore } from './fakeCore';

afterEach(cleanup);
beforeEach(() => {
  localStorage.clear();
  navStore.set({ view: { kind: 'home' }, error: '' });
});

describe('the sign-out card', () => {
  it('is an alert dialog that puts the focus on Cancel first, with the sign-out as a danger button', () => {
    setBridge(makeFakeCore(() => null).bridge);
    studioStore.set({ signedIn: true, sharedPC: false, signingOut: false });
    render(<SignOutCard onClose={() => {}} />);
    expect(screen.getByRole('alertdialog')).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Cancel' }));
    expect(document.querySelector('[data-act="sign-out-go"]')!.classList.contains('danger')).toBe(true);
  });

  it('on a shared computer offers no choice and removes the work', async () => {
    const core = makeFakeCore((cmd) => (cmd === 'outbox_waiting_all' ? 2 : null));
    setBridge(core.bridge);
    studioStore.set({ signedIn: true, sharedPC: true, signingOut: false });
    let closed = false;
    render(<SignOutCard onClose={() => (closed = true)} />);
    expect(await screen.findByText(/^2 items in your outbox/)).toBeTruthy();
    expect(screen.queryByRole('checkbox')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Sign out everywhere' }));
    await waitFor(() => expect(closed).toBe(true));
    expect(core.named('sign_out_everywhere')).toEqual([{ removeWork: true }]);
    expect(studioStore.get().signedIn).toBe(false);
  });

  it('when the core cannot sign out, says the person is still signed in and offers to try again or stay', async () => {
    let refuse = true;
    const core = makeFakeCore((cmd) => {
      if (cmd === 'outbox_waiting_all') throw 'no outbox';
      if (cmd === 'sign_out_everywhere' && refuse) throw 'the keyring is locked';
      return null;
    });
    setBridge(core.bridge);
    studioStore.set({ signedIn: true, sharedPC: false, signingOut: false, myName: 'Ana' });
    let closed = false;
    render(<SignOutCard onClose={() => (closed = true)} />);
    fireEvent.click(screen.getByRole('checkbox', { name: /Also remove my work/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Sign out and remove my work' }));
    expect(await screen.findByRole('alert')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toContain('You are still signed in');
    expect(studioStore.get().signedIn).toBe(true);
    expect(closed).toBe(false);
    expect(screen.getByRole('button', { name: 'Stay signed in' })).toBeTruthy();
    refuse = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await waitFor(() => expect(closed).toBe(true));
    expect(core.named('sign_out_everywhere')).toEqual([{ removeWork: true }, { removeWork: true }]);
    expect(studioStore.get().signedIn).toBe(false);
  });

  it.each([
    { ticked: [] as string[], button: 'Sign out', command: 'sign_out', args: {} },
    { ticked: ['Sign out everywhere'], button: 'Sign out everywhere', command: 'sign_out_everywhere', args: { removeWork: false } },
    { ticked: ['Also remove my work'], button: 'Sign out and remove my work', command: 'sign_out_everywhere', args: { removeWork: true } },
  ])('on an own computer with $ticked ticked it calls $command and keeps the rest', async ({ ticked, button, command, args }) => {
    const core = makeFakeCore((cmd) => (cmd === 'outbox_waiting_all' ? 0 : null));
    setBridge(core.bridge);
    studioStore.set({ signedIn: true, sharedPC: false, signingOut: false });
    let closed = false;
    render(<SignOutCard onClose={() => (closed = true)} />);
    for (const name of ticked) fireEvent.click(screen.getByRole('checkbox', { name: new RegExp(name) }));
    fireEvent.click(screen.getByRole('button', { name: button }));
    await waitFor(() => expect(closed).toBe(true));
    const other = command === 'sign_out' ? 'sign_out_everywhere' : 'sign_out';
    expect(core.named(other)).toEqual([]);
    expect(core.named(command)).toEqual([args]);
    expect(studioStore.get().signedIn).toBe(false);
  });

  it('removing the work signs out everywhere, and the title says which sign-out runs', () => {
    setBridge(makeFakeCore(() => 0).bridge);
    studioStore.set({ signedIn: true, sharedPC: false, signingOut: false });
    render(<SignOutCard onClose={() => {}} />);
    expect(screen.getByRole('alertdialog').textContent).toContain('Sign out of Kelm Studio?');
    fireEvent.click(screen.getByRole('checkbox', { name: /Also remove my work/ }));
    const everywhere = screen.getByRole('checkbox', { name: /Sign out everywhere/ }) as HTMLInputElement;
    expect(everywhere.checked && everywhere.disabled).toBe(true);
    expect(screen.getByRole('alertdialog').textContent).toContain('Sign out everywhere on this computer?');
  });
});
