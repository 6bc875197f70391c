import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { navStore, studioStore } from '../../../src/frame/kit3';
import { currentMode, setMode } from '../../../src/frame/nav';
import { setErrorEnvironment } from '../../../src/boot/reporter';
import { You, whoCard } from '../../../src/modules/You';
import { makeFakeCore, type Answer } from '../../frame/fakeCore';

const state = { environment: 'production', version: '1.4.0', environments: [{ id: 'production', name: 'Kelmhub', tools: [{ id: 'account', name: 'Account', start: 'https://id.example/' }] }] };

function open(page: string, answer: Answer = () => null, over: Record<string, unknown> = {}) {
  const core = makeFakeCore((cmd, args) => (cmd === 'studio_state' ? state : answer(cmd, args)));
  setBridge(core.bridge);
  studioStore.set({ state, signedIn: true, myName: 'Asha Rao', myUser: 'asha', courses: [], ...over });
  render(<You page={page} />);
  return core;
}

beforeEach(() => {
  localStorage.clear();
  setMode('learn');
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the who-am-I card', () => {
  it.each([
    [{ name: 'Asha Rao', shownLogin: 'asha.rao', email: 'asha.rao' }, 'AR', 'Asha Rao', 'asha.rao'],
    [{ name: 'Asha Rao', shownLogin: 'asha.rao', email: 'asha@example.org' }, 'AR', 'Asha Rao', 'asha.rao · asha@example.org'],
    [{ username: 'ravi', shownLogin: 'ravi' }, 'R', 'ravi', ''],
    [{ username: 'ravi' }, 'R', 'ravi', ''],
  ])('%j', (me, initials, name, under) => expect(whoCard(me)).toEqual({ initials, name, under }));

  it('is drawn from /v1/me with the environment, and left out when it fails', async () => {
    open('you', (cmd, args) => (cmd === 'gateway' && args.path === '/v1/me' ? { name: 'Asha Rao', shownLogin: 'asha.rao', email: 'a@example.org' } : null));
    expect(await screen.findByText('asha.rao · a@example.org')).toBeTruthy();
    expect(document.querySelector('[data-card="who"]')!.textContent).toContain('Kelmhub');
    cleanup();
    open('you', (cmd) => {
      if (cmd === 'gateway') throw new Error('offline');
      return null;
    });
    await act(async () => {});
    expect(document.querySelector('[data-card="who"]')).toBeNull();
  });
});

describe('the You page for a teacher', () => {
  it('offers Mode only to someone who teaches, and picking sets the studio mode', async () => {
    open('you');
    expect(screen.queryByText('Mode')).toBeNull();
    cleanup();
    open('you', () => null, { courses: [{ slug: 'a', title: 'A', teaching: true }] });
    fireEvent.click(screen.getByText('Teaching'));
    expect(currentMode()).toBe('teach');
  });

  it('opens the account tool from the account group', () => {
    open('you');
    fireEvent.click(screen.getByText('Open my account'));
    expect(navStore.get().view).toEqual({ kind: 'tool', id: 'account' });
  });
});

describe('the Studio page rows', () => {
  it('keeps the presence choice per environment and person only when the presence identity is known', () => {
    open('studio');
    fireEvent.click(screen.getByText('With my name'));
    expect(Object.keys(localStorage).filter((k) => k.startsWith('kelm-presence:'))).toEqual([]);
    cleanup();
    open('studio', () => null, { presenceWho: 'p-17' });
    fireEvent.click(screen.getByText('With my name'));
    expect(localStorage.getItem('kelm-presence:production:p-17')).toBe('name');
    expect(screen.getByText(/classmates see your name/)).toBeTruthy();
  });

  it('the sketchbook choice goes to the core and the sidebar choice to the studio', () => {
    const core = open('studio');
    fireEvent.click(screen.getByText('Only on this computer'));
    expect(core.named('set_sketchbook')).toEqual([{ on: false }]);
    const asked: unknown[] = [];
    const on = (e: Event) => asked.push((e as CustomEvent).detail);
    window.addEventListener('kelm-side-set', on);
    fireEvent.click(screen.getByText('Hidden'));
    window.removeEventListener('kelm-side-set', on);
    expect(asked).toEqual(['hidden']);
  });
});

describe('the report page', () => {
  it('copies the newest 20 errors, says so, shows the receipt 900 ms later and opens the bug form', async () => {
    setErrorEnvironment('production');
    const entries = Array.from({ length: 25 }, (_, i) => ({ t: 1_800_000_000_000 - i * 60_000, kind: 'page', msg: `fault ${i}`, stack: '', where: 'home', v: '1.4.0', os: 'linux' }));
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    open('report', (cmd) => (cmd === 'errlog_read' ? entries : null));
    expect(await screen.findByText(/25 entries/)).toBeTruthy();
    vi.useFakeTimers({ shouldAdvanceTime: true });
    fireEvent.click(screen.getByText('Open the bug form'));
    await act(() => vi.advanceTimersByTimeAsync(0));
    const text = (writeText.mock.calls[0] as unknown as [string])[0];
    expect(text.startsWith('Recent errors of Kelm Studio 1.4.0')).toBe(true);
    expect(text).toContain('fault 19');
    expect(text).not.toContain('fault 20');
    expect(screen.getAllByText(/paste them into the form with Ctrl\+V/)).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(900));
    expect(screen.getAllByText(/paste them into the form with Ctrl\+V/)).toHaveLength(2);
  });
});

describe('the Keys, About and This computer pages', () => {
  it('switches the "/" key off and on again on this computer', () => {
    open('keys');
    fireEvent.click(screen.getByRole('button', { name: 'Off' }));
    expect(localStorage.getItem('kelm-slash')).toBe('off');
    fireEvent.click(screen.getByRole('button', { name: 'Opens search' }));
    expect(localStorage.getItem('kelm-slash')).toBeNull();
  });

  it('shows the product, the licence and the site pages, each opened in the studio', () => {
    const opened: unknown[] = [];
    const on = (e: Event) => opened.push((e as CustomEvent).detail);
    window.addEventListener('kelm-open-lessons-at', on);
    open('about');
    const text = document.body.textContent!;
    for (const shown of ['Kelm Studio', 'Version 1.4.0 · Kelmhub', 'The desktop app for Linux.', 'Mozilla Public License 2.0', 'Privacy', 'Responsible AI']) expect(text).toContain(shown);
    fireEvent.click(screen.getByRole('button', { name: 'On the platform' }));
    fireEvent.click(screen.getByRole('button', { name: 'Read the privacy policy' }));
    fireEvent.click(screen.getByRole('button', { name: 'How the platform uses AI' }));
    window.removeEventListener('kelm-open-lessons-at', on);
    expect(opened).toEqual(['/open-source/', '/privacy-policy/', '/about/responsible-ai/']);
  });

  it('offers the environments when servers cannot be added and several are listed, and changes to the one picked', async () => {
    const two = { ...state, serversOn: false, environments: [...state.environments, { id: 'staging', name: 'Kelmhub staging', tools: [] }] };
    const core = makeFakeCore((cmd) => (cmd === 'studio_state' ? two : null));
    setBridge(core.bridge);
    studioStore.set({ state: two, signedIn: true, courses: [] });
    render(<You page="computer" />);
    expect(document.body.textContent).toContain('Room files');
    fireEvent.click(screen.getByRole('button', { name: 'Kelmhub staging' }));
    await vi.waitFor(() => expect(core.named('set_environment')).toEqual([{ id: 'staging' }]));
    cleanup();
    open('computer');
    expect(screen.queryByRole('button', { name: 'Kelmhub staging' })).toBeNull();
  });
});
