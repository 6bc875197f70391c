import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { navStore, type View } from '../../../src/frame/kit3';
import { go } from '../../../src/frame/nav';
import { shellHooks } from '../../../src/frame/shell';
import { ToolRoom, type ToolRoomProps } from '../../../src/modules/ToolRoom';
import { makeFakeCore } from '../../frame/fakeCore';

let core: ReturnType<typeof makeFakeCore>;

beforeEach(() => {
  core = makeFakeCore();
  setBridge(core.bridge);
  navStore.set({ view: { kind: 'home' }, hist: { back: [], fwd: [] }, error: '' });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const lessons = { id: 'lessons', name: 'Lessons', about: 'Your lessons', home: 'https://lessons.kelmhub.in/' };
const lib = { items: [{ id: 'sketch', name: 'Sketch pad', net: ['tiles.example.org', 'fonts.example.org'] }, { id: 'ruler', name: 'Ruler' }] };

function room(view: View, props: Partial<ToolRoomProps> = {}) {
  navStore.set({ view });
  return render(<ToolRoom tool={view.kind === 'tool' ? lessons : null} view={view} lib={lib} env="production" lang="en" signedIn {...props} />);
}

const menuItems = () => screen.queryAllByRole('menuitem').map((m) => m.textContent);

describe('a package in the tool room', () => {
  it.each([
    [{ kind: 'pkg', id: 'unknown-pkg' }, 'unknown-pkg', 'Runs in a locked pane: it connects nowhere and records nothing about you.'],
    [{ kind: 'pkg', id: 'ruler' }, 'Ruler', 'Runs in a locked pane: it connects nowhere and records nothing about you.'],
    [{ kind: 'pkg', id: 'sketch' }, 'Sketch pad', 'Runs in a locked pane: it connects only to tiles.example.org, fonts.example.org, and records nothing about you.'],
    [{ kind: 'pkg', id: 'sketch', trial: true }, 'Sketch pad', 'Trying it with sample data: nothing of yours is used, nothing reaches Vaxo, nothing is kept.'],
  ])('%j is named %s and says: %s', (view, name, note) => {
    room(view);
    expect(screen.getByRole('region', { name })).toBeTruthy();
    expect(screen.getByText(note)).toBeTruthy();
  });

  it('shows a trial opened in Hindi with Hindi chosen, and opens it again in the language chosen', async () => {
    room({ kind: 'pkg', id: 'sketch', trial: true, lang: 'hi' });
    const choice = screen.getByRole('combobox') as HTMLSelectElement;
    expect(choice.value).toBe('hi');
    await act(async () => fireEvent.change(choice, { target: { value: 'en' } }));
    expect(core.named('open_package')).toEqual([{ id: 'sketch', trial: true, lang: 'en', theme: expect.any(String), scale: 1 }]);
  });

  it('ends a trial and shows its Library entry', async () => {
    room({ kind: 'pkg', id: 'sketch', trial: true });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'End the trial' })));
    expect(core.calls.map(([c]) => c)).toEqual(['end_trial', 'show_shell']);
    expect(navStore.get().view).toEqual({ kind: 'library', item: 'sketch' });
  });

  it('is left through the shell hook that Escape and Alt+Up use, while it is shown', async () => {
    const { unmount } = room({ kind: 'pkg', id: 'ruler' });
    await act(async () => void shellHooks.closePackage());
    expect(navStore.get().view).toEqual({ kind: 'library', item: 'ruler' });
    unmount();
    expect(shellHooks.closePackage()).toBe(false);
  });
});

describe('a course tool in the tool room', () => {
  it.each([
    ['lessons', ['Lessons home', 'Open in browser ↗(opens in your browser)']],
    ['kelmhub', ['Kelmhub home', 'Open in browser ↗(opens in your browser)', 'New appearance']],
  ])('the strip menu of %s has the entries %j, and the frame hears it open and close', (id, entries) => {
    const heard = vi.fn();
    room({ kind: 'tool', id }, { tool: { ...lessons, id, name: id === 'kelmhub' ? 'Kelmhub' : 'Lessons' }, onMenuOpen: heard });
    fireEvent.click(screen.getAllByRole('button', { name: /^More for / })[0]!);
    expect(menuItems()).toEqual(entries);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(heard.mock.calls).toEqual([[true], [false]]);
  });

  it('opens only web addresses outside the studio', async () => {
    room({ kind: 'tool', id: 'odd' }, { tool: { id: 'odd', name: 'Odd', home: 'javascript:alert(1)' } });
    fireEvent.click(screen.getByRole('button', { name: 'More for Odd' }));
    expect(menuItems()).toEqual(['Odd home']);
    expect(screen.queryByRole('button', { name: 'Open in its own window' })).toBeNull();
    cleanup();
    room({ kind: 'tool', id: 'lessons' });
    fireEvent.click(screen.getByRole('button', { name: 'More for Lessons' }));
    await act(async () => fireEvent.click(screen.getByRole('menuitem', { name: /Open in browser/ })));
    expect(core.named('open_url')).toEqual([{ url: 'https://lessons.kelmhub.in/' }]);
  });

  it('drives the tool page, and shows a refusal as the page error', async () => {
    core.setAnswer((cmd, args) => {
      if (cmd === 'tool_nav' && args.action === 'reload') throw 'no tool in front';
      return null;
    });
    room({ kind: 'tool', id: 'lessons' });
    const page = screen.getByRole('group', { name: 'Page' });
    for (const b of page.querySelectorAll('button')) await act(async () => fireEvent.click(b));
    expect(core.named('tool_nav')).toEqual([{ action: 'back' }, { action: 'forward' }, { action: 'reload' }]);
    expect(navStore.get().error).toBe('no tool in front');
  });

  it('goes into a window of its own as a web page, then leaves the room', async () => {
    room({ kind: 'tool', id: 'lessons' });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Open in its own window' })));
    expect(core.named('panel_window_open')).toEqual([{ key: 'tool:lessons', title: 'Lessons', target: { t: 'page', url: 'https://lessons.kelmhub.in/' } }]);
    expect(navStore.get().view).toEqual({ kind: 'home' });
  });

  it('leaves once when the down button is pressed twice quickly', async () => {
    navStore.set({ view: { kind: 'wire' } });
    go({ kind: 'course', slug: 'c1' });
    go({ kind: 'tool', id: 'lessons' });
    render(<ToolRoom tool={lessons} view={{ kind: 'tool', id: 'lessons' }} lib={lib} env="production" lang="en" signedIn />);
    const down = screen.getByRole('button', { name: 'Back to where you were' });
    await act(async () => {
      fireEvent.click(down);
      fireEvent.click(down);
    });
    expect(navStore.get().view).toEqual({ kind: 'course', slug: 'c1' });
  });
});
