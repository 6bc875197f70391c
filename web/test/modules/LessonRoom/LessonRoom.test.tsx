import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { makeFakeCore } from '../../frame/fakeCore';
import { setBridge } from '../../../src/platform';
import { navStore, studioStore } from '../../../src/frame/kit3';
import { runPaneKey } from '../../../src/frame/shell';
import { LessonRoom } from '../../../src/modules/LessonRoom';
import { pulse } from '../../../src/frame/pulse';
import { MOMENT_ID } from '../../../src/modules/LessonRoom/moments';
import { UP_NEXT_MAX } from '../../../src/modules/LessonRoom/upnext';
import type { PaneSpec } from '../../../src/modules/LessonRoom/panes';

const SITE = 'https://lessons.kelmtest.ac.in';
const LESSON = `${SITE}/lesson/l1/`;
const PICTURE = 'data:image/jpeg;base64,AAAA';
const lessons = Array.from({ length: 8 }, (_, i) => ({ url: `${SITE}/lesson/l${i + 1}/`, title: `Lesson ${i + 1}` }));

function setup(answers: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  const core = makeFakeCore((cmd, args) => {
    const a = answers[cmd];
    if (a) return a(args);
    switch (cmd) {
      case 'snapshot_pane':
      case 'clip_pane':
        return PICTURE;
      case 'pane_info':
        return { title: 'Lines and weight – Intro design | Kelm', url: `${LESSON}#kelm-t=3` };
      case 'lesson_moment':
        return { t: 12, d: 300, playing: true, muted: false };
      case 'lesson_passages':
        return { lang: 'en', lines: [[0, 'Welcome.'], [10, 'Lines carry weight.'], [20, 'Try it.']] };
      case 'lesson_captions':
        return { t: 12, lang: 'en', lines: [[10, 'Lines carry weight.']] };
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

const lastPanes = (core: ReturnType<typeof setup>) => core.named('show_panes').at(-1)?.panes as PaneSpec[] | undefined;

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ x: 300, y: 80, left: 300, top: 80, width: 800, height: 500, right: 1100, bottom: 580, toJSON: () => ({}) });
  studioStore.set({
    state: { environment: 'production', environments: [{ id: 'production', tools: [{ id: 'lessons', start: `${SITE}/`, home: `${SITE}/` }, { id: 'sketch', start: 'https://sketch.kelmtest.ac.in/' }] }] },
    myName: 'sam',
    myUser: 'sam',
    signedIn: true,
    sharedPC: false,
  });
  navStore.set({ view: { kind: 'room', slug: 'intro-design' } });
});

afterEach(() => {
  // the room's charrette chip watches the course's pulse
  pulse.reset();
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

async function open(core = setup(), props: Partial<Parameters<typeof LessonRoom>[0]> = {}) {
  const onLeave = vi.fn();
  render(<LessonRoom slug="intro-design" title="Intro design" lessons={lessons} at={LESSON} onLeave={onLeave} {...props} />);
  await act(async () => {});
  return { core, onLeave };
}

describe('the lesson room', () => {
  it('lays the lessons pane over the stage and polls the lesson every second', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { core } = await open();
    expect(lastPanes(core)).toEqual([{ key: 'intro-design-lessons', url: LESSON, x: 300, y: 80, width: 800, height: 500 }]);
    const polls = core.named('lesson_moment').length;
    expect(polls).toBeGreaterThan(0);
    await act(async () => void (await vi.advanceTimersByTimeAsync(3000)));
    expect(core.named('lesson_moment').length).toBeGreaterThanOrEqual(polls + 3);
    expect(core.named('pane_info').length).toBeGreaterThanOrEqual(core.named('lesson_moment').length);
    expect(await screen.findByText('Lines carry weight.')).toBeTruthy();
    expect(screen.getByText('Lines carry weight.').closest('li')!.getAttribute('aria-current')).toBe('true');
    expect(localStorage.getItem('kelm-room-last:production:sam:intro-design')).toBe(LESSON);
  });

  it('puts a still in the pane’s place while an overlay is open, and the pane back after', async () => {
    const { core } = await open();
    await act(async () => void window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src: 'palette', open: true } })));
    expect(core.named('snapshot_pane')).toEqual([{ key: 'intro-design-lessons' }]);
    expect(lastPanes(core)).toEqual([]);
    expect(document.querySelector('.room-still')!.getAttribute('src')).toBe(PICTURE);
    await act(async () => void window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src: 'peek', open: true } })));
    await act(async () => void window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src: 'palette', open: false } })));
    expect(lastPanes(core)).toEqual([]);
    await act(async () => void window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src: 'peek', open: false } })));
    expect(document.querySelector('.room-still')).toBeNull();
    expect(lastPanes(core)![0]!.key).toBe('intro-design-lessons');
    expect(core.named('snapshot_pane').length).toBe(1);
  });

  it('leaves with a desk picture and the panes put away', async () => {
    const { core, onLeave } = await open();
    const left = vi.fn();
    window.addEventListener('kelm-room-left', left);
    await act(async () => void fireEvent.keyDown(window, { key: 'Escape' }));
    expect(core.named('snapshot_pane')).toEqual([{ key: 'intro-design-lessons' }]);
    expect(lastPanes(core)).toEqual([]);
    expect(onLeave).toHaveBeenCalled();
    expect(left).toHaveBeenCalled();
    window.removeEventListener('kelm-room-left', left);
  });

  it('puts its panes away when the view moves on without leaving through the room', async () => {
    const { core, onLeave } = await open();
    expect(lastPanes(core)!.length).toBe(1);
    await act(async () => void cleanup());
    expect(lastPanes(core)).toEqual([]);
    expect(onLeave).not.toHaveBeenCalled();
  });

  it('freezes the front tool for markup and lays the panes out again after', async () => {
    const { core } = await open();
    await act(async () => void fireEvent.click(screen.getByRole('button', { name: 'Mark up' })));
    expect(lastPanes(core)).toEqual([]);
    // The Markup screen opens over the frozen tool; with nothing drawn, Discard closes it at once.
    const markup = await screen.findByRole('dialog', { name: /^Markup on / });
    await act(async () => void fireEvent.click(within(markup).getByRole('button', { name: 'Discard' })));
    expect(screen.queryByRole('dialog', { name: /^Markup on / })).toBeNull();
    expect(core.named('easels_exist')).toEqual([{ user: 'sam', rooms: ['intro-design'] }]);
    expect(lastPanes(core)!.length).toBe(1);
  });

  it('follows room links from pane pages', async () => {
    const { core } = await open();
    await act(async () => core.emit('studio-link', 'kelm-studio://open?tool=sketch'));
    expect(lastPanes(core)![0]).toMatchObject({ key: 'intro-design-sketch', url: 'https://sketch.kelmtest.ac.in/' });
    // The lesson was playing, so it keeps going in the corner.
    expect(core.named('lesson_pause')).toEqual([{ key: 'intro-design-lessons' }]);
    expect(lastPanes(core)![1]).toMatchObject({ key: 'intro-design-float', x: 700, y: 264, width: 384, height: 300 });
    await act(async () => core.emit('studio-link', 'kelm-studio://open?tool=nothing'));
    expect(lastPanes(core)![0]!.key).toBe('intro-design-sketch');
    await act(async () => core.emit('studio-link', 'kelm-studio://lesson?t=40'));
    expect(lastPanes(core)).toEqual([expect.objectContaining({ key: 'intro-design-lessons', url: `${LESSON}#kelm-t=40` })]);
  });

  it('catches a moment from the page key and from a pane, but not while typing', async () => {
    const { core } = await open();
    await act(async () => void fireEvent.keyDown(window, { key: 'C', code: 'KeyC', ctrlKey: true, shiftKey: true }));
    const saved = core.named('caught_save');
    expect(saved.length).toBe(1);
    const m = JSON.parse(saved[0]!.json as string);
    expect(m.id).toMatch(MOMENT_ID);
    expect(m).toMatchObject({ v: 1, course: 'intro-design', origin: 'lesson', place: { tool: 'lessons', title: 'Lines and weight', url: LESSON, t: 12 }, captions: [[10, 'Lines carry weight.']], pins: [], kept: null });
    expect(saved[0]).toMatchObject({ user: 'sam', room: 'intro-design', picture: PICTURE });
    expect(document.querySelectorAll('[data-moment]').length).toBe(1);

    const field = document.createElement('input');
    document.body.append(field);
    field.focus();
    await act(async () => void fireEvent.keyDown(field, { key: 'C', code: 'KeyC', ctrlKey: true, shiftKey: true }));
    expect(core.named('caught_save').length).toBe(1);
    field.remove();

    core.setAnswer((cmd) => (cmd === 'pane_typing' ? true : null));
    await act(async () => runPaneKey({ key: 'ctrl-shift-c', pane: 'pane-production-intro-design-lessons' }));
    expect(core.named('caught_save').length).toBe(1);
  });

  it('says when Up next is full instead of pretending to add', async () => {
    const full = Array.from({ length: UP_NEXT_MAX }, (_, i) => ({ url: `${SITE}/lesson/q${i}/`, title: `Q${i}` }));
    localStorage.setItem('kelm-upnext:sam:intro-design', JSON.stringify(full));
    await open();
    await act(async () => void fireEvent.click(screen.getAllByText('Play later')[0]!));
    expect(screen.getByText(/Up next is full/)).toBeTruthy();
    expect(JSON.parse(localStorage.getItem('kelm-upnext:sam:intro-design')!).length).toBe(UP_NEXT_MAX);
    await act(async () => void fireEvent.click(screen.getAllByText('Play next')[0]!));
    const list = JSON.parse(localStorage.getItem('kelm-upnext:sam:intro-design')!);
    expect(list[0].title).toBe('Lesson 2');
    expect(list.length).toBe(UP_NEXT_MAX);
    await act(async () => void fireEvent.click(screen.getByText('Undo')));
    expect(JSON.parse(localStorage.getItem('kelm-upnext:sam:intro-design')!)).toEqual(full);
  });

  it('goes to the lesson a course page names, and keeps what is watched for the now card', async () => {
    const { core } = await open();
    expect(JSON.parse(localStorage.getItem('kelm-now:sam')!)).toMatchObject({ watch: { slug: 'intro-design', tool: 'lessons' }, lesson: { title: 'Lines and weight', url: LESSON, t: 12, d: 300 } });
    await act(async () => void window.dispatchEvent(new CustomEvent('kelm-go-source', { detail: `${SITE}/lesson/l5/` })));
    expect(core.named('pane_nav').at(-1)).toEqual({ key: 'intro-design-lessons', action: 'go', url: `${SITE}/lesson/l5/` });
    await act(async () => void window.dispatchEvent(new CustomEvent('kelm-go-source', { detail: 'javascript:alert(1)' })));
    expect(core.named('pane_nav').length).toBe(1);
  });

  it('tells the person when the lesson page has no player', async () => {
    const { core } = await open(setup({ lesson_play: () => null, lesson_moment: () => null }));
    await act(async () => void fireEvent.click(screen.getByRole('button', { name: 'Play' })));
    expect(core.named('lesson_play').length).toBe(1);
    expect(await screen.findByText('This page has no lecture to play.')).toBeTruthy();
  });
});

describe('shell mode', () => {
  const video = (details: unknown) => (args: Record<string, unknown>) => (String(args.path).endsWith('/lessons/l1/video') ? details : null);

  it('shows a coming lecture as soon, with no player', async () => {
    const { core } = await open(setup({ gateway: video({ soon: true }) }));
    expect(core.named('gateway')[0]).toEqual({ path: '/v1/courses/intro-design/lessons/l1/video', typed: true });
    expect(await screen.findByText('The lecture video is coming soon.')).toBeTruthy();
    expect(document.querySelector('iframe')).toBeNull();
  });

  it('plays the lecture in the page, hears only its own player, and hands back to the pane when it stays quiet', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const details = { video: { id: 'abcdefghijk' }, captions: { en: [[0, 'Welcome to lines.'], [5, 'Weight matters.']] } };
    const { core } = await open(setup({ gateway: video(details) }));
    await act(async () => {});
    // In shell mode the lesson pane stays away and nobody polls it.
    expect(lastPanes(core)).toEqual([]);
    expect(screen.getAllByText(/Welcome to lines\./).length).toBeGreaterThan(0);
    await act(async () => void fireEvent.click(screen.getByRole('button', { name: 'Play' })));
    const frame = document.querySelector('iframe')!;
    expect(frame.src).toContain('https://www.youtube-nocookie.com/embed/abcdefghijk?enablejsapi=1');
    await act(async () => void fireEvent.load(frame));
    // A message from elsewhere does not wake the player.
    await act(async () => void window.dispatchEvent(new MessageEvent('message', { data: '{"event":"onReady"}', origin: 'https://evil.example', source: frame.contentWindow })));
    await act(async () => void (await vi.advanceTimersByTimeAsync(12_500)));
    expect(await screen.findByText('The player did not answer; the lesson page plays the lecture instead.')).toBeTruthy();
    expect(document.querySelector('iframe')).toBeNull();
    expect(lastPanes(core)![0]!.key).toBe('intro-design-lessons');
  });

  it('wakes on its own player’s report and steers it by messages to that window', async () => {
    const details = { video: { id: 'abcdefghijk' }, captions: {} };
    await open(setup({ gateway: video(details) }));
    await act(async () => void fireEvent.click(screen.getByRole('button', { name: 'Play' })));
    const frame = document.querySelector('iframe')!;
    const sent = vi.spyOn(frame.contentWindow!, 'postMessage');
    await act(async () => void fireEvent.load(frame));
    await act(async () => void window.dispatchEvent(new MessageEvent('message', { data: '{"event":"onReady"}', origin: 'https://www.youtube-nocookie.com', source: frame.contentWindow })));
    await act(async () => void (await new Promise((r) => setTimeout(r, 300))));
    expect(sent).toHaveBeenCalledWith('{"event":"command","func":"playVideo","args":[]}', 'https://www.youtube-nocookie.com');
    await act(async () => void window.dispatchEvent(new MessageEvent('message', { data: '{"event":"infoDelivery","info":{"currentTime":4,"playerState":1}}', origin: 'https://www.youtube-nocookie.com', source: frame.contentWindow })));
    expect(sent).toHaveBeenCalledWith('{"event":"command","func":"playVideo","args":[]}', 'https://www.youtube-nocookie.com');
    await act(async () => void fireEvent.click(screen.getByRole('button', { name: 'Pause' })));
    expect(sent).toHaveBeenLastCalledWith('{"event":"command","func":"pauseVideo","args":[]}', 'https://www.youtube-nocookie.com');
    await act(async () => void fireEvent.click(screen.getByRole('button', { name: '1.25×' })));
    expect(sent).toHaveBeenLastCalledWith('{"event":"command","func":"setPlaybackRate","args":[1.25]}', 'https://www.youtube-nocookie.com');
    await act(async () => void fireEvent.click(screen.getByRole('button', { name: 'Captions' })));
    expect(sent).toHaveBeenCalledWith('{"event":"command","func":"setOption","args":["captions","track",{}]}', 'https://www.youtube-nocookie.com');
    expect(localStorage.getItem('kelm-room-cc')).toBe('1');
  });

});

describe('the room saved as one file', () => {
  it.each([
    ['names the room project', { project: { owner: 'sam', name: 'intro-design', url: 'https://git.kelmtest.ac.in/sam/intro-design' } }, 'https://git.kelmtest.ac.in/sam/intro-design'],
    ['names none before the project is started', null, null],
  ])('%s', { timeout: 30_000 }, async (_n, info, project) => {
    const core = setup({
      kelm_project: () => {
        if (info === null) throw new Error('no such project (404)');
        return info;
      },
      room_export: () => '/home/sam/Documents/Kelm Studio/intro-design.kelmroom',
    });
    await open(core);
    await act(async () => {});
    fireEvent.click(document.querySelector('.room-menu-btn')!);
    await act(async () => void fireEvent.click(screen.getByRole('menuitem', { name: 'Save the room as one file' })));
    await vi.waitFor(() => expect(core.named('room_export')).toEqual([{ user: 'sam', room: 'intro-design', title: 'Intro design', project }]), { timeout: 15_000 });
  });
});
