import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { makeFakeCore } from '../../frame/fakeCore';
import { setBridge } from '../../../src/platform';
import { navStore, studioStore } from '../../../src/frame/kit3';
import { LessonRoom } from '../../../src/modules/LessonRoom';
import { openRoomWith, type RoomAsk } from '../../../src/frame/room';
import { askedOpening, roomAskFor } from '../../../src/modules/LessonRoom/request';
import { BriefPanel } from '../../../src/modules/LessonRoom/BriefPanel';
import { createPanels, installPanelKeys, panels } from '../../../src/frame/panels';

// The whiteboard itself is the Easel's own business; the room only decides where and with what it opens.
type EaselSeen = { room: string; user: string; ideas: { list: unknown[] }; labFirst?: boolean; incoming?: { picture: { dataURL: string } } | null };
const easels = vi.hoisted(() => [] as EaselSeen[]);
vi.mock('../../../src/modules/Easel', () => ({
  Easel: (p: EaselSeen) => {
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

describe('the room’s panels', () => {
  const easelFrame = () => document.querySelector<HTMLElement>('.room-easel > .pframe[data-kind=easel]');
  const viewPressed = () => within(screen.getByRole('group', { name: 'Room view' })).getAllByRole('button', { pressed: true }).map((b) => b.textContent);

  it('draws the Easel in its frame: close returns to watch, full gives make and back, and the panel keys move the view too', async () => {
    await open();
    await press({ key: '2', code: 'Digit2', altKey: true });
    expect(easelFrame()!.dataset).toMatchObject({ state: 'side', shown: 'side' });
    expect(viewPressed()).toEqual(['Easel beside']);
    await act(async () => void fireEvent.click(within(easelFrame()!).getByRole('button', { name: 'Fill the window' })));
    expect(document.querySelector('.room-work.view-make')).not.toBeNull();
    expect(easelFrame()!.dataset.state).toBe('full');
    expect(viewPressed()).toEqual(['Easel large']);
    expect(desk()).toMatchObject({ easel: true, view: 'make' });
    await act(async () => void fireEvent.click(within(easelFrame()!).getByRole('button', { name: 'Leave full window' })));
    expect(document.querySelector('.room-work.view-side')).not.toBeNull();
    // The frame's width separator sets the Easel's width beside the stage, kept for the room.
    const width = Number.parseInt(document.querySelector<HTMLElement>('.room-easel')!.style.width, 10);
    await act(async () => void fireEvent.keyDown(easelFrame()!.querySelector('.pframe-sep')!, { key: 'ArrowLeft' }));
    expect(document.querySelector<HTMLElement>('.room-easel')!.style.width).toBe(`${width + 16}px`);
    expect(desk()).toMatchObject({ easelWidth: width + 16 });
    await act(async () => void fireEvent.click(within(easelFrame()!).getByRole('button', { name: 'Close the panel' })));
    expect(document.querySelector('.room-work.view-watch')).not.toBeNull();
    expect(easelFrame()).toBeNull();
    expect(desk()).toMatchObject({ easel: false });
    // The panel keys act on the same panel, and the room's view follows.
    await press({ key: '3', code: 'Digit3', altKey: true });
    const stop = installPanelKeys();
    await press({ key: 'Enter', ctrlKey: true, shiftKey: true });
    expect(document.querySelector('.room-work.view-side')).not.toBeNull();
    expect(desk()).toMatchObject({ easel: true, view: 'side' });
    await press({ key: '\\', ctrlKey: true });
    stop();
    expect(document.querySelector('.room-work.view-watch')).not.toBeNull();
    expect(viewPressed()).toEqual(['Watch']);
  });

  it('sends the Easel to a window of its own on the course, and shows where it went beside the stage', async () => {
    const core = await open();
    panels.setEnv({ canWindow: true });
    try {
      await press({ key: '2', code: 'Digit2', altKey: true });
      await act(async () => void fireEvent.click(within(easelFrame()!).getByRole('button', { name: 'Open in its own window' })));
      expect(core.named('panel_window_open')).toEqual([
        { key: 'easel:intro-design', title: 'Intro design · Easel', target: { t: 'app', query: { own: 'easel', course: 'intro-design', user: 'sam', title: 'Intro design', teaching: '0' } } },
      ]);
      expect(easelFrame()!.dataset.state).toBe('window');
      expect(easelFrame()!.textContent).toContain('Easel is open in its own window.');
      expect(screen.queryByTestId('easel')).toBeNull();
      expect(viewPressed()).toEqual(['Easel beside']);
    } finally {
      panels.setEnv({ canWindow: false });
    }
  });

  it('frames the lecture played in the page in the stage, with no close: keys cannot close it, and full fills the work area', async () => {
    const details = { video: { id: 'abcdefghijk' }, captions: {} };
    await open(setup({ gateway: (a) => (String(a.path).endsWith('/lessons/l1/video') ? details : null) }));
    const frame = await waitFor(() => document.querySelector<HTMLElement>('.room-stage > .pframe[data-kind=lecture]')!);
    expect(frame.dataset.state).toBe('side');
    expect(within(frame).queryByRole('button', { name: 'Close the panel' })).toBeNull();
    const stop = installPanelKeys();
    await press({ key: 'Escape' });
    await press({ key: '\\', ctrlKey: true });
    expect(document.querySelector('.room-stage > .pframe[data-kind=lecture]')).not.toBeNull();
    await press({ key: 'Enter', ctrlKey: true, shiftKey: true });
    stop();
    expect(document.querySelector('.room-work.lecture-full')).not.toBeNull();
    await act(async () => void fireEvent.click(within(frame).getByRole('button', { name: 'Leave full window' })));
    expect(document.querySelector('.room-work.lecture-full')).toBeNull();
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
    const { pulse } = await import('../../../src/frame/pulse');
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

// --- rooms opened with a request: a tool chosen on Make, a studio session's brief ---
const SLUG = 'intro-design';

async function openWith(ask: RoomAsk | null, core = setup()) {
  if (ask) openRoomWith(SLUG, ask);
  render(<LessonRoom slug={SLUG} title="Intro design" at={LESSON} />);
  await act(async () => {});
  return core;
}

const lastPanes = (core: ReturnType<typeof setup>) => (core.named('show_panes').at(-1)?.panes ?? []) as { key: string }[];

describe('what a room does with the request it was opened with', () => {
  it.each<[string, RoomAsk | null, boolean, ReturnType<typeof askedOpening>]>([
    ['nothing asked', null, false, {}],
    ['the Easel alone shows large', { tool: 'easel' }, false, { view: 'make' }],
    ['the Easel with a brief shows beside the work', { tool: 'easel', brief: 'b1' }, false, { view: 'side' }],
    ['two tools side by side: the lesson with the Easel beside it', { tool: 'side' }, false, { view: 'side', front: 'lessons' }],
    ['on a narrow window the Easel beside becomes the Easel large', { tool: 'side' }, true, { view: 'make', front: 'lessons' }],
    ['the camera puts a picture of the front tool into the Easel', { tool: 'camera' }, false, { view: 'side', later: 'clip' }],
    ['send to lab opens the Easel with its dialog', { tool: 'lab' }, false, { view: 'side', lab: true }],
    ['markup freezes the front tool', { tool: 'markup' }, false, { later: 'markup' }],
    ['code brings the project tool to the front', { tool: 'code' }, false, { front: 'kelmhub' }],
    ['ideas', { tool: 'ideas' }, false, { screen: 'ideas' }],
    ['the timeline is the process reel', { tool: 'timeline' }, false, { screen: 'reel' }],
    ['onion skin', { tool: 'onion' }, false, { screen: 'onion' }],
  ])('%s', (_, ask, narrow, opening) => {
    expect(askedOpening(ask, { narrow, tools: ['lessons', 'kelmhub'] })).toEqual(opening);
  });

  it('code without the project tool opens the room as it would', () => {
    expect(askedOpening({ tool: 'code' }, { narrow: false, tools: ['lessons'] })).toEqual({});
  });
});

describe('a room opened with a tool', () => {
  it('is taken once: the next room of the course opens as it would', async () => {
    await openWith({ tool: 'easel' });
    expect(navStore.get().view).toEqual({ kind: 'room', slug: SLUG });
    expect(document.querySelector('.room-work.view-make')).not.toBeNull();
    expect(screen.getByTestId('easel')).toBeTruthy();
    expect(roomAskFor(SLUG)).toBeNull();
    cleanup();
    localStorage.clear();
    await openWith(null);
    expect(document.querySelector('.room-work.view-watch')).not.toBeNull();
  });

  it('two tools side by side shows the lesson with the Easel beside it, and keeps the choice', async () => {
    await openWith({ tool: 'side' });
    expect(document.querySelector('.room-work.view-side')).not.toBeNull();
    expect(screen.getByRole('tab', { name: 'Lessons' }).getAttribute('aria-selected')).toBe('true');
    expect(JSON.parse(localStorage.getItem(`kelm-desk:production:${SLUG}`) ?? '{}')).toMatchObject({ easel: true, view: 'side' });
  });

  it('code shows the project tool in front', async () => {
    studioStore.set({
      state: {
        environment: 'production',
        environments: [{ id: 'production', tools: [{ id: 'lessons', start: `${SITE}/`, home: `${SITE}/` }, { id: 'kelmhub', start: 'https://hub.kelmtest.ac.in/' }] }],
      },
    });
    await openWith({ tool: 'code' });
    expect(screen.getByRole('tab', { name: 'Project' }).getAttribute('aria-selected')).toBe('true');
    expect(document.querySelector('.room-work.view-watch')).not.toBeNull();
  });

  it('send to lab hands the first Easel the dialog, and no later one', async () => {
    await openWith({ tool: 'lab' });
    expect(easels[0]!.labFirst).toBe(true);
    await act(async () => void window.dispatchEvent(new Event('kelm-easel')));
    await act(async () => void window.dispatchEvent(new Event('kelm-easel')));
    expect(easels.at(-1)!.labFirst).toBe(false);
  });

  it.each([
    ['ideas', 'ideas'],
    ['timeline', 'room-reel'],
    ['onion', 'room-onion'],
  ] as const)('%s opens its screen over the stage, with the panes hidden', async (tool, src) => {
    const heard: unknown[] = [];
    const on = (e: Event) => heard.push((e as CustomEvent).detail);
    window.addEventListener('kelm-overlay', on);
    const core = await openWith({ tool }, setup({ desk_moments: () => [{ tool: 'lessons', at: 1765870000000 }] }));
    await waitFor(() => expect(heard).toContainEqual({ src, open: true }));
    window.removeEventListener('kelm-overlay', on);
    expect(document.querySelector('.room-over')).not.toBeNull();
    await waitFor(() => expect(lastPanes(core)).toEqual([]));
  });

  it('markup freezes the front tool once its pane has had time to draw', async () => {
    const core = await openWith({ tool: 'markup' }, setup({ snapshot_pane: () => 'data:image/jpeg;base64,AAAA' }));
    expect(core.named('snapshot_pane')).toEqual([]);
    await waitFor(() => expect(core.named('snapshot_pane')).toEqual([{ key: `${SLUG}-lessons` }]), { timeout: 5000 });
  });

  it('the camera puts a picture of the front tool into the Easel beside it', async () => {
    const core = await openWith({ tool: 'camera' }, setup({ clip_pane: () => 'data:image/jpeg;base64,BBBB' }));
    expect(document.querySelector('.room-work.view-side')).not.toBeNull();
    await waitFor(() => expect(easels.at(-1)!.incoming?.picture.dataURL).toBe('data:image/jpeg;base64,BBBB'), { timeout: 5000 });
    expect(core.named('clip_pane')).toEqual([{ key: `${SLUG}-lessons` }]);
  });
});

describe('a studio session started for a brief', () => {
  const brief = { thing: { id: 'b1', kind: 'brief', title: 'A stool for the studio', body: 'Three legs.\n\nOne sheet of ply.', data: { due: '2026-12-20 17:00' } } };

  it('shows the brief beside the Easel, and hides it when asked', async () => {
    const core = await openWith({ tool: 'easel', brief: 'b1' }, setup({ gateway: (a) => (a.path === `/v1/wire/${SLUG}/thing/b1` ? brief : Promise.reject(new Error('not found (404)'))) }));
    expect(document.querySelector('.room-work.view-side')).not.toBeNull();
    expect(screen.getByTestId('easel')).toBeTruthy();
    const panel = await screen.findByRole('region', { name: 'The brief' });
    await waitFor(() => expect(panel.textContent).toContain('A stool for the studio'));
    expect(panel.textContent).toContain('Three legs.');
    expect(panel.textContent).toContain('One sheet of ply.');
    expect(panel.textContent).toContain('Hand-in');
    expect(core.named('gateway').map((a) => a.path).filter((p) => String(p).startsWith('/v1/wire/'))).toEqual([`/v1/wire/${SLUG}/thing/b1`]);
    // It sits in the brief's panel frame, which sets the side column's width.
    const frame = panel.closest('.pframe') as HTMLElement;
    expect(frame.dataset).toMatchObject({ kind: 'brief', state: 'side', shown: 'side' });
    expect(frame.closest('.room-side')).toBeTruthy();
    // Until the person sizes it, the brief starts at the column's own width, and nothing of it is remembered.
    expect(frame.style.getPropertyValue('--pf-w')).toBe('320px');
    expect((frame.closest('.room-side') as HTMLElement).style.width).toBe('320px');
    expect(localStorage.getItem('kelm-panels:production:sam') ?? '').not.toContain('"width"');
    fireEvent.keyDown(frame.querySelector('.pframe-sep')!, { key: 'ArrowLeft' });
    expect((frame.closest('.room-side') as HTMLElement).style.width).toBe('336px');
    expect(localStorage.getItem('kelm-panels:production:sam')).toContain('"width":336');
    fireEvent.click(screen.getByRole('button', { name: 'Make wider' }));
    expect((frame.closest('.room-side') as HTMLElement).style.width).toBe('420px');
    fireEvent.click(screen.getByRole('button', { name: 'Hide the brief' }));
    expect(screen.queryByRole('region', { name: 'The brief' })).toBeNull();
    expect(document.querySelector('.pframe[data-kind=brief]')).toBeNull();
    expect(document.querySelector<HTMLElement>('.room-side')!.style.width).toBe('');
  });

  it('is put away by the frame\'s close and by Escape as a panel, and its error boundary keeps a failing brief to the frame', async () => {
    await openWith({ tool: 'easel', brief: 'b1' }, setup({ gateway: (a) => (a.path === `/v1/wire/${SLUG}/thing/b1` ? brief : Promise.reject(new Error('not found (404)'))) }));
    await screen.findByRole('region', { name: 'The brief' });
    fireEvent.click(within(document.querySelector<HTMLElement>('.pframe[data-kind=brief]')!).getByRole('button', { name: 'Close the panel' }));
    expect(document.querySelector('.pframe[data-kind=brief]')).toBeNull();
    cleanup();
    const p = createPanels(() => null);
    const Broken = (): never => {
      throw new Error('brief broke');
    };
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
    const closed = vi.fn();
    render(
      <BriefPanel slug={SLUG} close={closed} panels={p}>
        <Broken />
      </BriefPanel>,
    );
    quiet.mockRestore();
    expect(document.querySelector<HTMLElement>('.pframe')!.dataset.kind).toBe('brief');
    expect(screen.getByRole('alert').textContent).toContain('Brief could not open.');
    // Escape through the panel keys closes it as the frame's close does.
    const stop = installPanelKeys(p);
    fireEvent.keyDown(document.body, { key: 'Escape' });
    stop();
    await act(async () => {});
    expect(closed).toHaveBeenCalledTimes(1);
  });

  it('says why when the brief cannot be read', async () => {
    await openWith({ tool: 'easel', brief: 'gone' }, setup({ gateway: () => Promise.reject(new Error('Error: not found (404)')) }));
    expect((await screen.findByRole('alert')).textContent).toMatch(/^not found/);
  });
});
