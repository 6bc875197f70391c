import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { errorKind, Servers, viewProblems, type ServerView } from '../../../src/modules/Servers';
import { studioStore } from '../../../src/frame/kit3';
import { setBridge } from '../../../src/platform';
import { makeFakeCore, type Answer } from '../../frame/fakeCore';

const view = (extra: Partial<ServerView> = {}): ServerView => ({
  id: 'box-1',
  address: 'https://lessons.school.ac.in',
  host: 'lessons.school.ac.in',
  domain: 'school.ac.in',
  callsItself: 'School of Design',
  verified: false,
  fingerprint: 'AAAA BBBB',
  signIn: 'sign.school.ac.in',
  tools: [['lessons', 'lessons.school.ac.in']],
  sealed: [],
  sso: [['Google', ['accounts.google.com', 'accounts.youtube.com']]],
  updates: null,
  added: 1_700_000_000,
  blocked: null,
  ...extra,
});

function state(servers: ServerView[]) {
  return { environment: 'production', environments: [{ id: 'production', name: 'Kelmhub', box: null }], servers, serversOn: true, version: '0.5.10' };
}

function start(answer: Answer, servers: ServerView[] = []) {
  const core = makeFakeCore((cmd, args) => (cmd === 'studio_state' ? state(servers) : cmd === 'auth_state' ? false : answer(cmd, args)));
  setBridge(core.bridge);
  studioStore.set({ state: state(servers) });
  render(<Servers />);
  return core;
}

function lookUp(address: string) {
  fireEvent.change(screen.getByLabelText('Server address'), { target: { value: address } });
  fireEvent.click(screen.getByRole('button', { name: 'Look it up' }));
}

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('checking an added server again', () => {
  it.each([
    ['same', 'Nothing has changed.'],
    ['updated', 'Updated to the server’s new description.'],
    ['older', 'The server offered an older description; the one kept here stays.'],
    ['blocked', "This server's key has changed"],
    ['stillBlocked', "This server's key has changed"],
  ])('%s', async (outcome, text) => {
    const core = start((cmd) => (cmd === 'server_check' ? outcome : null), [view()]);
    fireEvent.click(screen.getByRole('button', { name: 'Check again' }));
    expect(await screen.findByText(text)).toBeTruthy();
    expect(core.named('server_check')).toEqual([{ id: 'box-1' }]);
    await waitFor(() => expect(core.named('studio_state')).toHaveLength(1));
  });
});

describe('looking up and adding', () => {
  it('a look that answers a blocked server is refused as key-changed, never offered', async () => {
    start((cmd) => (cmd === 'server_look' ? view({ blocked: { fingerprint: 'CCCC' } }) : null));
    lookUp('https://lessons.school.ac.in');
    expect(await screen.findByText('The key of school.ac.in has changed since it was added; remove it before adding it again.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Add this server' })).toBeNull();
  });

  it('an update mirror outside the domain is a problem and there is no add button', async () => {
    start((cmd) => (cmd === 'server_look' ? view({ updates: 'mirror.elsewhere.in' }) : null));
    lookUp('https://lessons.school.ac.in');
    expect(await screen.findByText('The app will not add this server: off-domain: updates on mirror.elsewhere.in')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Add this server' })).toBeNull();
  });

  it('adds after the look, with the address trimmed', async () => {
    const core = start((cmd) => {
      if (cmd === 'server_look') return view();
      if (cmd === 'server_add') return 'box-1';
      return null;
    });
    lookUp('  https://lessons.school.ac.in ');
    fireEvent.click(await screen.findByRole('button', { name: 'Add this server' }));
    expect(await screen.findByText('Added school.ac.in. Choose Use this server to switch to it.')).toBeTruthy();
    expect(core.named('server_look')).toEqual([{ address: 'https://lessons.school.ac.in' }]);
    expect(core.named('server_add')).toEqual([{ id: 'box-1' }]);
  });

  it('a blocked server comes after every other one and offers only Remove', () => {
    start(() => null, [view({ id: 'b', domain: 'b.ac.in', blocked: { fingerprint: 'NEW' } }), view({ id: 'a', domain: 'a.ac.in' })]);
    const cards = [...document.querySelectorAll('[data-server]')].map((c) => c.getAttribute('data-server'));
    expect(cards).toEqual(['production', 'a', 'b']);
    const blocked = document.querySelector('[data-server=b]')!;
    expect(blocked.querySelectorAll('button')).toHaveLength(1);
    expect(blocked.textContent).toContain('NEW');
  });
});

describe('the rules', () => {
  it.each([
    ['not-looked: look the server up first', 'other', 'not-looked: look the server up first'],
    ['key-changed: school.ac.in', 'key-changed', 'school.ac.in'],
    ['unreachable:  timed out ', 'unreachable', 'timed out'],
  ])('%s', (text, kind, detail) => expect(errorKind(text)).toEqual({ kind, detail }));

  it('an sso provider with one unknown host is a problem even when its name is known', () => {
    expect(viewProblems(view({ sso: [['Google', ['accounts.google.com', 'evil.example']]] }))).toEqual(['sso-not-allowed: Google']);
    expect(viewProblems(view({ host: 'lessons.school.ac.in.:443' }))).toEqual([]);
  });
});
