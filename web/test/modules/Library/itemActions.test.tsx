import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { navStore, studioStore } from '../../../src/frame/kit3';
import { LibraryScreen, openItem, readLibrary } from '../../../src/modules/Library';
import { makeFakeCore } from '../../frame/fakeCore';

let core: ReturnType<typeof makeFakeCore>;
const grants = [
  { tool: 'kit', perm: 'ai', course: 'd1', permText: 'The AI', courseTitle: 'Design 1' },
  { tool: 'kit', perm: 'teams', course: 'd1', permText: 'Your teams', courseTitle: 'Design 1' },
];

beforeEach(() => {
  core = makeFakeCore((cmd, args) => {
    if (cmd !== 'gateway') return null;
    const path = String(args.path);
    if (path.startsWith('/v1/library/grants')) return { grants };
    if (path.startsWith('/v1/library/notes')) return { notes: notesPosted().map((b, i) => ({ id: `n${i}`, ...(b as object), by: 'Sam', mine: true })) };
    if (path === '/v1/library/note') return { id: 'n0' };
    if (path === '/v1/library/pins') return { pins: (args.body as { pins: string[] }).pins };
    if (path === '/v1/library/room?course=d1') return { tools: ['sketch', 'kit'] };
    return null;
  });
  setBridge(core.bridge);
  studioStore.set({
    signedIn: true,
    courses: [{ slug: 'd1', title: 'Design 1', teaching: true }],
    lib: {
      items: [
        { id: 'kit', name: 'Kit', shelf: 'tools', kind: 'package', package: { version: '1.0' } },
        { id: 'web', name: 'Web', shelf: 'tools', kind: 'site' },
        { id: 'studio-set', name: 'Studio set', shelf: 'recipes', kind: 'recipe', parts: ['kit', 'web', 'ink'] },
        { id: 'ink', name: 'Ink', shelf: 'tools', kind: 'package', package: { version: '2.0' } },
      ],
      pins: ['kit'],
      pinnable: ['kit'],
    },
  });
});
afterEach(cleanup);

const notesPosted = () => core.named('gateway').filter((a) => a.path === '/v1/library/note').map((a) => a.body);
const posted = (path: string) => core.named('gateway').filter((a) => String(a.path).startsWith(path)).map((a) => a.body);

describe('a Library item page', () => {
  it('offers to withdraw what an unpinned tool was allowed, and withdraws each grant', async () => {
    render(<LibraryScreen item="kit" />);
    await screen.findByText('The AI', { exact: false });
    fireEvent.click(screen.getByText('Unpin from my tools'));
    await screen.findByText(/You allowed it 2 things/);
    fireEvent.click(screen.getByRole('button', { name: 'Withdraw' }));
    await waitFor(() => expect(posted('/v1/library/withdraw')).toHaveLength(2));
    expect(posted('/v1/library/withdraw').map((b) => (b as { perm: string }).perm)).toEqual(['ai', 'teams']);
  });

  it('sets a recipe up in the one taught course, pinning only its package parts not in the room', async () => {
    render(<LibraryScreen item="studio-set" />);
    fireEvent.click(await screen.findByText('Set up in my course', { selector: '[data-lib-act=setup]' }));
    expect(screen.getByText('already in every room')).toBeTruthy();
    fireEvent.click(screen.getByText('Set up in my course', { selector: '.lib-room button' }));
    await screen.findByText('Set up in Design 1: 1 tool pinned to its room.');
    expect(posted('/v1/library/room').at(-1)).toEqual({ course: 'd1', tools: ['sketch', 'kit', 'ink'] });
  });

  it('adds a classroom note from the one taught course and lists it', async () => {
    render(<LibraryScreen item="kit" />);
    fireEvent.click(await screen.findByText('Add a note from my class'));
    expect(screen.getByText('A note from Design 1')).toBeTruthy();
    const add = screen.getByText('Add the note') as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('What did your class notice using it?'), { target: { value: ' Worked in pairs ' } });
    fireEvent.click(add);
    await screen.findByText('Your note is in the Library.');
    expect(notesPosted()).toEqual([{ tool: 'kit', course: 'd1', text: 'Worked in pairs' }]);
    await screen.findByText('Worked in pairs');
  });

  it('asks to leave a live crit call before opening a tool, and staying opens nothing', async () => {
    navStore.set({ critOpen: { slug: 'd1' } } as never);
    const kit = readLibrary(studioStore.get().lib)!.items[0]!;
    const opened = openItem(kit);
    const ask = await screen.findByRole('alertdialog');
    expect(ask.textContent).toContain('Leave the call to open Kit?');
    fireEvent.click(screen.getByText('Stay in the call'));
    expect(await opened).toBeNull();
    expect(core.named('open_package')).toHaveLength(0);
    expect(navStore.get().critOpen).toBeTruthy();
    navStore.set({ critOpen: null } as never);
  });
});
