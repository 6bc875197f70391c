import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { InboxView } from '../../../src/modules/Wire';
import { makeFakeCore } from '../../frame/fakeCore';

let core: ReturnType<typeof makeFakeCore>;
let refuseSeen = false;

const items = [
  { id: 1, verb: 'term-ended', text: 'The term of Design 100 has ended', label: 'Course', seen: false },
  { id: 2, verb: 'handed-in', text: 'Ravi handed in Chairs', by: 'Ravi', course: 'd1', courseTitle: 'Design 1', thing: { id: 7, kind: 'handin', kindName: 'Hand-in', title: 'Chairs' }, seen: false },
  { id: 3, verb: 'message', text: 'Mira sent you a message: Hello', by: 'Mira', seen: true },
];

beforeEach(() => {
  refuseSeen = false;
  core = makeFakeCore((cmd, args) => {
    if (cmd !== 'gateway') return null;
    if (args.path === '/v1/inbox') return { items, unseen: 2, digest: false };
    if (args.path === '/v1/inbox/seen' && refuseSeen) throw 'That is not open to you. (403)';
    if (String(args.path).startsWith('/v1/wire/')) return { id: 7, kind: 'handin', kindName: 'Hand-in', title: 'Chairs', body: '', can: [] };
    return null;
  });
  setBridge(core.bridge);
});
afterEach(cleanup);

const seenPosts = () => core.named('gateway').filter((a) => a.path === '/v1/inbox/seen').map((a) => a.body);
const row = (id: number) => document.querySelector(`.wire-row[data-item='${id}']`)!;

describe('the inbox', () => {
  it('marks an item without a thing on the server when it opens, and leaves a thing to its page', async () => {
    render(<InboxView />);
    await waitFor(() => expect(row(1)).toBeTruthy());
    fireEvent.click(row(1).querySelector('button')!);
    await waitFor(() => expect(seenPosts()).toEqual([{ ids: ['1'] }]));
    expect(row(1).classList.contains('is-unseen')).toBe(false);
    fireEvent.click(row(2).querySelector('button')!);
    // The thing page itself posts its thing once, on opening.
    await waitFor(() => expect(seenPosts()).toEqual([{ ids: ['1'] }, { thing: 7 }]));
  });

  it('moves with J and K, stops at the ends, and toggles seen with U only after the server took it', async () => {
    render(<InboxView />);
    await waitFor(() => expect(row(3)).toBeTruthy());
    const list = document.querySelector('.wire')!;
    fireEvent.keyDown(list, { key: 'u' });
    expect(seenPosts()).toEqual([]);
    fireEvent.keyDown(list, { key: 'j' });
    fireEvent.keyDown(list, { key: 'j' });
    fireEvent.keyDown(list, { key: 'j' });
    fireEvent.keyDown(list, { key: 'j' });
    expect(row(3).classList.contains('is-selected')).toBe(true);
    refuseSeen = true;
    fireEvent.keyDown(list, { key: 'U' });
    await screen.findByText('That is not open to you.');
    expect(row(3).classList.contains('is-unseen')).toBe(false);
    refuseSeen = false;
    fireEvent.keyDown(list, { key: 'U' });
    await waitFor(() => expect(row(3).classList.contains('is-unseen')).toBe(true));
    expect(seenPosts().at(-1)).toEqual({ ids: ['3'], unseen: true });
  });

  it('shows server texts as text', async () => {
    core.setAnswer((cmd, args) => (cmd === 'gateway' && args.path === '/v1/inbox' ? { items: [{ id: 9, verb: 'x', text: '<img src=x onerror=alert(1)>', seen: true }] } : null));
    render(<InboxView />);
    await waitFor(() => expect(row(9)).toBeTruthy());
    expect(row(9).querySelector('img')).toBeNull();
    expect(row(9).textContent).toContain('<img src=x onerror=alert(1)>');
  });
});
