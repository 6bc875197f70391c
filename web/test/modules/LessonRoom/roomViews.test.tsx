import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { makeFakeCore } from '../../frame/fakeCore';
import { setBridge } from '../../../src/platform';
import { navStore, studioStore } from '../../../src/frame/kit3';
import { LessonRoom } from '../../../src/modules/LessonRoom';

// The whiteboard itself is the Easel's own business; the room only decides where and with what it opens.
const easels = vi.hoisted(() => [] as { room: string; user: string; ideas: { list: unknown[] } }[]);
vi.mock('../../../src/modules/Easel', () => ({
  Easel: (p: { room: string; user: string; ideas: { list: unknown[] } }) => {
    easels.push(p);
    return <div data-testid="easel">{p.room}</div>;
  },
}));

const SITE = 'https://lessons.kelmtest.ac.in';
const LESSON = `${SITE}/lesson/l1/`;
const DESK = 'kelm-desk:production:intro-design';

function setup(answers: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  const core = makeFakeCore((cmd, args) => {
    const a = answers[cmd];
    if (a) return a(args);
    switch (cmd) {
      case 'pane_info':
        return { title: 'Lines and weight', url: LESSON };
      case 'lesson_moment':
        return { t: 12, d: 300, playing: false, muted: false };
      case 'caught_list':
        return '[]';
      case 'desk_moments':
        return [];
    }
    return null;
  });
  setBridge(core.bridge);
  return core;
}

beforeEach(() => {
  localStorage.clear();
  easels.length = 0;
  studioStore.set({
    state: { environment: 'production', environments: [{ id: 'production', tools: [{ id: 'lessons', start: `${SITE}/`, home: `${SITE}/` }] }] },
    myName: 'sam',
    myUser: 'sam',
    signedIn: true,
    sharedPC: false,
  });
  navStore.set({ view: { kind: 'room', slug: 'intro-design' } });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function open(core = setup()) {
  render(<LessonRoom slug="intro-design" title="Intro design" at={LESSON} />);
  await act(async () => {});
  return core;
}

function chosen(text: string): File {
  const f = new File([text], 'x.kelmroom');
  // jsdom's files cannot read themselves
  Object.defineProperty(f, 'text', { value: async () => text });
  return f;
}

const press = (init: KeyboardEventInit) => act(async () => void fireEvent.keyDown(window, init));
const desk = () => JSON.parse(localStorage.getItem(DESK) ?? '{}') as Record<string, unknown>;

describe('the room’s views', () => {
  it('shows the Easel beside the lesson with Alt+E, large with Alt+3, and hides it with Alt+1, keeping the choice', async () => {
    await open();
    expect(screen.queryByTestId('easel')).toBeNull();
    await press({ key: 'e', code: 'KeyE', altKey: true });
    expect(screen.getByTestId('easel').textContent).toBe('intro-design');
    expect(easels.at(-1)!.user).toBe('sam');
    expect(desk()).toMatchObject({ easel: true, view: 'side' });
    await press({ key: '3', code: 'Digit3', altKey: true });
    expect(document.querySelector('.room-work.view-make')).not.toBeNull();
    expect(desk()).toMatchObject({ easel: true, view: 'make' });
    await press({ key: '1', code: 'Digit1', altKey: true });
    expect(screen.queryByTestId('easel')).toBeNull();
    expect(desk()).toMatchObject({ easel: false });
  });

  it('keeps the Easel under the user name, not the name shown, and carries a one-word name’s files over', async () => {
    studioStore.set({ myName: 'Sam Rao', myUser: 'sam' });
    await open();
    await press({ key: 'e', code: 'KeyE', altKey: true });
    expect(easels.at(-1)!.user).toBe('sam');
    cleanup();
    studioStore.set({ myName: 'Sam', myUser: 'sam' });
    const core = await open(setup({ easel_load: (a) => (a.user === 'Sam' ? '{"old":1}' : null) }));
    await waitFor(() => expect(core.named('easel_save')).toEqual([{ user: 'sam', room: 'intro-design', json: '{"old":1}' }]));
  });

  it('the pane key for the Easel toggles it too', async () => {
    await open();
    await act(async () => void window.dispatchEvent(new Event('kelm-easel')));
    expect(screen.getByTestId('easel')).toBeTruthy();
    await act(async () => void window.dispatchEvent(new Event('kelm-easel')));
    expect(screen.queryByTestId('easel')).toBeNull();
  });
});

describe('the room menu', () => {
  const openMenu = async () => {
    const button = screen.getByRole('button', { name: 'Room menu' });
    if (button.getAttribute('aria-expanded') !== 'true') await act(async () => void fireEvent.click(button));
    return screen.getAllByRole('menuitem').map((i) => i.textContent);
  };

  it('offers Side by side only while the room has ideas in its row, and hides the panes while it is open', async () => {
    const plain = await open();
    expect(await openMenu()).not.toContain('Side by side…');
    expect(plain.named('show_panes').at(-1)!.panes).toEqual([]);
    cleanup();
    await open(setup({ ideas_load: () => JSON.stringify({ ideas: [{ id: 'b-20250131-0930', letter: 'B', made: 1, aside: false }] }) }));
    await waitFor(async () => {
      await act(async () => void fireEvent.click(screen.getByRole('button', { name: 'Room menu' })));
      expect(await openMenu()).toContain('Side by side…');
    });
    expect(await openMenu()).toEqual(expect.arrayContaining(['Reload Lessons', 'Process reel', 'Save the room as one file', 'Open a room file']));
  });

  it('saves the room as one file and says where, or why not', async () => {
    let answer: () => unknown = () => '/home/sam/Documents/intro-design.kelmroom';
    const core = await open(setup({ room_export: () => answer() }));
    await openMenu();
    await act(async () => void fireEvent.click(screen.getByRole('menuitem', { name: 'Save the room as one file' })));
    await waitFor(() => expect(document.querySelector('.rf-note')?.textContent).toContain('Saved: /home/sam/Documents/intro-design.kelmroom'), { timeout: 15000 });
    expect(core.named('room_export')).toEqual([{ user: 'sam', room: 'intro-design', title: 'Intro design', project: null }]);
    answer = () => {
      throw new Error('there is nothing of this room on this computer yet');
    };
    await openMenu();
    await act(async () => void fireEvent.click(screen.getByRole('menuitem', { name: 'Save the room as one file' })));
    await waitFor(() => expect(document.querySelector('.rf-note')?.textContent).toContain('Not saved: there is nothing of this room on this computer yet'));
  }, 20000);

  it.each([
    ['{"format":"kelm-room","version":2,"course":{"slug":"intro-design"}}', 'That room file is from a newer Kelm Studio; update the app to open it.'],
    ['{"format":"kelm-room","course":{"slug":"intro-design"}}', 'That is not a Kelm Studio room file.'],
  ])('refuses a room file that cannot be read (%s)', async (text, says) => {
    await open();
    const input = document.querySelector<HTMLInputElement>('input.room-file-input')!;
    await act(async () => void fireEvent.change(input, { target: { files: [chosen(text)] } }));
    expect((await screen.findByRole('alert')).textContent).toContain(says);
    expect(document.querySelector('.room-file-viewer')).toBeNull();
  });

  it('opens a room file in the viewer over the stage', async () => {
    const core = await open();
    const file = { format: 'kelm-room', version: 1, course: { slug: 'intro-design', title: 'Intro design' }, owner: 'sam', exported: 0, sheets: {} };
    const input = document.querySelector<HTMLInputElement>('input.room-file-input')!;
    await act(async () => void fireEvent.change(input, { target: { files: [chosen(JSON.stringify(file))] } }));
    expect(await screen.findByText('Room file: Intro design')).toBeTruthy();
    await waitFor(() => expect(core.named('show_panes').at(-1)!.panes).toEqual([]));
  });
  it('offers the room project’s versions and page once the project exists, and answers the versions event', async () => {
    await open(setup({ kelm_project: () => { throw new Error('no such project (404)'); } }));
    expect(await openMenu()).not.toContain('Compare versions of my pictures');
    cleanup();
    const core = await open(setup({ project_pictures: () => ({ pictures: [] }) }));
    expect(core.named('kelm_project')).toEqual([{ owner: 'sam', repo: 'intro-design', what: 'info' }]);
    await waitFor(async () => expect(await openMenu()).toEqual(expect.arrayContaining(['Compare versions of my pictures', 'My project on Kelmhub'])));
    await act(async () => void fireEvent.click(screen.getByRole('menuitem', { name: 'Compare versions of my pictures' })));
    expect(await screen.findByText('Versions in your project')).toBeTruthy();
    expect(core.named('project_pictures')).toEqual([{ room: 'intro-design' }]);
    await act(async () => void fireEvent.click(document.querySelector<HTMLButtonElement>('.ver-screen .ver-head button')!));
    await waitFor(() => expect(screen.queryByText('Versions in your project')).toBeNull());
    await act(async () => void window.dispatchEvent(new Event('kelm-versions')));
    expect(await screen.findByText('Versions in your project')).toBeTruthy();
  }, 20000);
});

describe('the room’s charrette chip', () => {
  it('shows in the room’s head while the course’s charrette runs, and not otherwise', async () => {
    const end = Math.round(Date.now() / 1000) + 1_800;
    let charrette: unknown = { brief: 'A bus stop for the monsoon', end };
    // The page's one pulse cache may still hold this course from the rooms opened before.
    const { pulse } = await import('../../../src/modules/Teaching');
    pulse.reset();
    await open(
      setup({
        gateway: (args) => (String(args.path) === '/v1/courses/intro-design/pulse' ? { charrette, activity: null, presence: null } : null),
      }),
    );
    await waitFor(() => expect(document.querySelector('.room-head [data-act=charrette-chip]')?.textContent).toMatch(/^⏱ Charrette: A bus stop for the monsoon · (30:00|29:5\d) left$/), { timeout: 10_000 });
    cleanup();
    charrette = null;
    pulse.reset();
    await open(setup({ gateway: () => ({ charrette, activity: null, presence: null }) }));
    await act(async () => {});
    expect(document.querySelector('.room-head')).not.toBeNull();
    expect(document.querySelector('[data-act=charrette-chip]')).toBeNull();
  });
});
