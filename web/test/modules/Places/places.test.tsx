import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { dropRoomAsk, roomAskFor } from '../../../src/modules/LessonRoom/request';
import { setBridge } from '../../../src/platform';
import { studioStore } from '../../../src/frame/kit3';
import { dayKey } from '../../../src/frame/day';
import { Learn, Live, Make, NoticeSheet, wishJoin } from '../../../src/modules/Places';
import { studioBar } from '../../../src/frame/bar';
import { navStore } from '../../../src/frame/kit3';
import { focusGroups, readPins } from '../../../src/frame/pins';
import { bySemester, libraryShelves, readCourses, readLibrary } from '../../../src/modules/Places/courses';
import { makeFakeCore } from '../../frame/fakeCore';
import { renderMake } from './makePage';
import { pulse } from '../../../src/frame/pulse';

// Live watches its courses' pulse: a read still on its way must not land after the page has gone.
afterEach(() => {
  cleanup();
  pulse.reset();
});

const pin = (id: number, course: string, brief: string | null, extra: Record<string, unknown> = {}) => ({
  owner: 'sam',
  course,
  id,
  title: `Pin ${id}`,
  at: `2026-12-${String(10 + (id % 20)).padStart(2, '0')}`,
  brief: brief ? { id: brief, title: `Brief ${brief}` } : undefined,
  ...extra,
});

describe('pin-up groups', () => {
  it('leaves out unpinned pins and groups around the first pin of a brief, eight at most each', () => {
    const mine = [
      ...Array.from({ length: 10 }, (_, i) => pin(i, 'form', 'b1')),
      pin(20, 'form', 'b2'),
      pin(21, 'light', null),
      pin(22, 'form', 'b1', { unpinned: true }),
    ];
    const groups = focusGroups(readPins({ mine }));
    expect(groups.map((g) => [g.title, g.pins.length])).toEqual([
      ['Brief b1 pin-up', 8],
      ['Other briefs of this course', 1],
      ['Other courses', 1],
    ]);
    expect(groups.flatMap((g) => g.pins).some((p) => p.id === '22')).toBe(false);
  });

  it('without a brief, shows one group of the first eight', () => {
    const groups = focusGroups(readPins({ mine: Array.from({ length: 9 }, (_, i) => pin(i, 'form', null)) }));
    expect(groups.map((g) => [g.title, g.pins.length])).toEqual([['Your pin-ups', 8]]);
  });
});

describe('Learn', () => {
  it('groups learning courses by semester and falls back to courses without one', () => {
    const courses = readCourses([
      { slug: 'a', title: 'A', semester: { name: 'Monsoon 2026', state: 'current' }, nextLesson: { title: 'Lecture 2: Lines' } },
      { slug: 'b', title: 'B' },
      { slug: 'c', title: 'C', semester: { name: 'Spring 2026', state: 'past' } },
      { slug: 't', title: 'T', teaching: true },
    ]);
    const g = bySemester(courses.filter((c) => !c.teaching));
    expect([g.current.map((c) => c.slug), g.unset.map((c) => c.slug), g.archive.map((c) => c.slug), g.currentName]).toEqual([['a'], ['b'], ['c'], 'Monsoon 2026']);
    studioStore.set({ courses: [{ slug: 'a', title: 'A', semester: { name: 'Monsoon 2026', state: 'current' }, nextLesson: { title: 'Lecture 2: Lines' } }, { slug: 'c', title: 'C', semester: { name: 'Spring 2026', state: 'past' } }], inbox: { items: [{ course: 'a', thing: { kind: 'brief', id: 1, title: 'Chair' } }] } });
    render(<Learn />);
    expect(screen.getByText('Lecture 2 · Lines')).toBeTruthy();
    expect(screen.getByText('Chair')).toBeTruthy();
    expect(screen.getByText('Archive (1)')).toBeTruthy();
  });
});

describe("Learn's join form", () => {
  it('opens on kelm-join, refuses what is not a code, and joins with the shell and opens the course', async () => {
    const joined: [string, boolean][] = [];
    studioBar.setApp({ ...(studioBar.get().app ?? {}), join: async (code: string, check: boolean) => (joined.push([code, check]), { title: 'Form', slug: 'form', already: false }) } as never);
    studioStore.set({ courses: [] });
    render(<Learn />);
    window.dispatchEvent(new Event('kelm-join'));
    // The join box comes with the course page's module, loaded when the form is first shown.
    const field = await screen.findByRole('textbox', { name: 'Join a class' }, { timeout: 10_000 });
    fireEvent.change(field, { target: { value: 'hello' } });
    fireEvent.click(screen.getByRole('button', { name: 'Join' }));
    expect((await screen.findByRole('alert')).textContent).toContain('does not look like a class code');
    fireEvent.change(field, { target: { value: 'ibd7k3q' } });
    fireEvent.click(screen.getByRole('button', { name: 'Join' }));
    await waitFor(() => expect(navStore.get().view).toMatchObject({ kind: 'course', slug: 'form' }));
    expect(joined).toEqual([['IBD-7K3Q', false]]);
    expect(screen.queryByRole('textbox', { name: 'Join a class' })).toBeNull();
  });
});

describe('joining from elsewhere', () => {
  it('"kelm-want-join" before Learn is shown opens Learn with its join form', async () => {
    studioStore.set({ courses: [] });
    wishJoin(); // what the frame does on "kelm-want-join", before it goes to Learn
    render(<Learn />);
    expect(await screen.findByRole('textbox', { name: 'Join a class' }, { timeout: 10_000 })).toBeTruthy();
  });
});

describe('Make', () => {
  it('lists the newest Easel save of each learning course with the pins, and the pinned Library tools', async () => {
    const core = makeFakeCore((cmd, args) => {
      if (cmd === 'project_versions') return args.room === 'form' ? { versions: [{ sha: 'abc123', at: Date.now() - 60_000 }] } : Promise.reject(new Error('not a picture in the project'));
      if (cmd === 'gateway' && args.path === '/v1/pins') return { mine: [pin(4, 'form', 'b1')] };
      return null;
    });
    setBridge(core.bridge);
    studioStore.set({
      courses: [{ slug: 'form', title: 'Form' }, { slug: 'light', title: 'Light' }],
      inbox: { items: [] },
      lib: { items: [{ id: 'kolam', name: 'Kolam board', kind: 'package' }], pins: ['kolam'] },
      libOff: false,
    });
    render(<Make />);
    await waitFor(() => expect(document.querySelector('[data-take="easel-abc123"]')).not.toBeNull());
    expect(document.querySelector('[data-take="easel-abc123"]')!.textContent).toContain('Easel save');
    expect(document.querySelector('[data-take="easel-abc123"]')!.textContent).toContain('Easel · Form');
    expect(document.querySelector('[data-take="pin-4"]')).not.toBeNull();
    expect(core.named('project_versions')).toEqual([
      { room: 'form', path: 'sketchbook/easel.jpg' },
      { room: 'light', path: 'sketchbook/easel.jpg' },
    ]);
    const heard: unknown[] = [];
    window.addEventListener('kelm-open-package', (e) => heard.push((e as CustomEvent).detail), { once: true });
    fireEvent.click(document.querySelector('[data-tool="kolam"]')!);
    expect(heard).toEqual(['kolam']);
    expect(navStore.get().view).toMatchObject({ kind: 'pkg', id: 'kolam' });
  });

  it('opens the versions screen of a course over Make from "Compare two takes" and from a take’s menu', async () => {
    const core = makeFakeCore((cmd, args) => {
      if (cmd === 'project_versions') return args.room === 'form' ? { versions: [{ sha: 'abc123', at: Date.now() - 60_000 }] } : { versions: [] };
      if (cmd === 'project_pictures') return { pictures: [] };
      if (cmd === 'gateway' && args.path === '/v1/pins') return { mine: [] };
      return null;
    });
    setBridge(core.bridge);
    studioStore.set({ courses: [{ slug: 'light', title: 'Light' }, { slug: 'form', title: 'Form' }], inbox: { items: [] }, lib: { items: [], pins: [] }, libOff: false });
    navStore.set({ view: { kind: 'place', id: 'make' } });
    render(<Make />);
    fireEvent.click(document.querySelector('[data-tool="compare"]')!);
    expect(await screen.findByText('Versions in your project')).toBeTruthy();
    await waitFor(() => expect(core.named('project_pictures')).toEqual([{ room: 'light' }]));
    expect(screen.getByText(/^Light · /)).toBeTruthy();
    fireEvent.click(document.querySelector('.ver-head button')!);
    await waitFor(() => expect(screen.queryByText('Versions in your project')).toBeNull());
    await waitFor(() => expect(document.querySelector('[data-take="easel-abc123"]')).not.toBeNull());
    fireEvent.click(document.querySelector('[data-take="easel-abc123"] button[aria-haspopup]')!);
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Versions and compare' }));
    expect(await screen.findByText('Versions in your project')).toBeTruthy();
    await waitFor(() => expect(core.named('project_pictures').at(-1)).toEqual({ room: 'form' }));
    expect(navStore.get().view).toMatchObject({ kind: 'place', id: 'make' });
  });
});

describe("Make's tools that open in the course room", () => {
  // Unless a case answers it, the reader is not there: these cases are about the room's tools.
  const make = (answer: (cmd: string, args: Record<string, unknown>) => unknown = () => null) =>
    renderMake((cmd, args) => {
      const a = answer(cmd, args);
      return a === null && cmd === 'code_reader_ready' ? false : a;
    });

  it.each([
    ['Camera', 'camera'],
    ['Markup', 'markup'],
    ['Onion skin', 'onion'],
    ['Ideas', 'ideas'],
    ['Timeline', 'timeline'],
    ['Two tools side by side', 'side'],
    ['Send to lab', 'lab'],
    ['Code', 'code'],
    ['Easel', 'easel'],
  ])('%s opens the last course’s room asking for it', async (label, tool) => {
    make();
    const row = document.querySelector(`[data-tool="${tool}"]`) as HTMLElement;
    expect(row.textContent).toBe(label);
    fireEvent.click(row);
    expect(navStore.get().view).toEqual({ kind: 'room', slug: 'form' });
    expect(roomAskFor('form')).toEqual({ tool });
    dropRoomAsk();
  });

});

describe('the Library shelves of Learn', () => {
  it('offers catalogue courses the person is not in, and packages before other pinnable items', () => {
    const items = readLibrary({
      items: [
        { id: 'course-form', name: 'Form', kind: 'course' },
        { id: 'course-light', name: 'Light', kind: 'course' },
        { id: 'kit', name: 'Kit', kind: 'tool', pinnable: true },
        { id: 'site', name: 'Site', kind: 'site', pinnable: true },
      ],
    });
    const shelves = libraryShelves(items, new Set(['form']));
    expect([shelves.courses.map((i) => i.id), shelves.shelf.map((i) => i.id)]).toEqual([['course-light'], ['kit']]);
    const withPackage = libraryShelves([...items, { id: 'p', name: 'P', kind: 'package', pinnable: false, site: false }], new Set());
    expect(withPackage.shelf.map((i) => i.id)).toEqual(['p']);
  });
});

describe('Live', () => {
  it('shows a crit starting within the hour as soon, and adds a later item to the plan with an undo', async () => {
    const now = new Date();
    const inMinutes = (n: number) => {
      const t = new Date(now.getTime() + n * 60_000);
      return { date: dayKey(t), time: `${String(t.getHours()).padStart(2, '0')}:${String(t.getMinutes()).padStart(2, '0')}` };
    };
    const later = new Date(now.getTime() + 3 * 86_400_000);
    const coming = [
      { id: 'c1', kind: 'crit', course: 'form', courseTitle: 'Form', title: 'Chair crit', ...inMinutes(59) },
      { id: 's1', kind: 'session', course: 'form', courseTitle: 'Form', title: 'Model session', date: dayKey(later), time: '10:00' },
    ];
    const core = makeFakeCore((cmd, args) => {
      if (cmd !== 'gateway') return null;
      const path = String(args.path);
      if (path === '/v1/plan/add') return { item: { id: 'p7' } };
      if (path === '/v1/me') return { username: 'sam' };
      if (path.startsWith('/v1/home')) return { today: dayKey(now), coming };
      return path === '/v1/pins' ? { mine: [] } : null;
    });
    setBridge(core.bridge);
    studioStore.set({ courses: [{ slug: 'form', title: 'Form' }] });
    render(<Live teaching={false} />);
    await waitFor(() => expect(document.querySelector('.pl-band[data-item=c1]')).not.toBeNull());
    const band = document.querySelector('.pl-band[data-item=c1]')!;
    expect(band.textContent).toContain('Starts at');
    expect(band.querySelector('button')!.textContent).toBe('Open');
    expect(await screen.findByText('Nothing pinned yet. Pin work from a mark-up sheet in a course room.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Add to plan' }));
    expect(await screen.findByText('Added to your plan: Model session')).toBeTruthy();
    expect(core.named('gateway').find((a) => a.path === '/v1/plan/add')).toMatchObject({ body: { text: 'Model session', due: dayKey(later), time: '10:00' } });
    fireEvent.click(screen.getByRole('button', { name: 'Undo' }));
    await waitFor(() => expect(core.named('gateway').find((a) => a.path === '/v1/plan/remove')).toMatchObject({ body: { id: 'p7' } }));
  });
});

describe('the notice sheet', () => {
  it('shows the body, or says the notice has only its title when the read fails', async () => {
    let fail = false;
    setBridge(makeFakeCore((cmd) => {
      if (cmd !== 'gateway') return null;
      if (fail) throw new Error('offline');
      return { body: 'Bring your models.' };
    }).bridge);
    const notice = { id: 12, slug: 'form', courseTitle: 'Form', title: 'Studio moves', by: 'Asha', updated: '', teaching: false };
    render(<NoticeSheet notice={notice} close={() => {}} />);
    expect(await screen.findByText('Bring your models.')).toBeTruthy();
    expect(screen.getByText('The class of Form')).toBeTruthy();
    expect(screen.getByText('—')).toBeTruthy();
    cleanup();
    fail = true;
    render(<NoticeSheet notice={notice} close={() => {}} />);
    expect(await screen.findByText('This notice has only its title.')).toBeTruthy();
  });
});
