import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { studioStore } from '../../../src/frame/kit3';
import { Home, resumeCard, splitByTerm, type HomeCourse } from '../../../src/modules/Home';
import { datedThings, firstBrief } from '../../../src/modules/Home/summary';
import { makeFakeCore } from '../../frame/fakeCore';
import { translate } from '../../../src/i18n/lang';

const term = { name: 'Autumn 2026', week: 5, of: 14 };
const course = (slug: string, over: Partial<HomeCourse> = {}): HomeCourse => ({ slug, title: slug.toUpperCase(), progress: 20, lessons: 10, nextLesson: { title: `${slug} next` }, ...over });

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the courses by term', () => {
  it('keeps this term and no term apart, and leaves out taught courses and other terms', () => {
    const all = [course('a', { term: 'Autumn 2026' }), course('b'), course('c', { term: 'Spring 2026' }), course('t', { teaching: true, term: 'Autumn 2026' })];
    const split = splitByTerm(all, term);
    expect(split.now.map((c) => c.slug)).toEqual(['a']);
    expect(split.none.map((c) => c.slug)).toEqual(['b']);
  });
});

describe('what to resume', () => {
  const courses = [course('done', { term: 'Autumn 2026', progress: 100 }), course('a', { term: 'Autumn 2026', done: 3 }), course('b', { progress: 50 })];

  it.each([
    ['the watched course with its lesson and time', { slug: 'b' }, { title: 'Light', t: 125, d: 600 }, 'b', 'Light', 'fp.h.pausedOf', { at: '2:05', of: '10:00' }],
    ['the watched course without a duration', { slug: 'b' }, { title: 'Light', t: 30 }, 'b', 'Light', 'fp.h.paused', {}],
    ['the first unfinished course of this term', null, null, 'a', 'a next', 'fp.h.next', { done: 3, total: 10 }],
    ['a watched course that is not the person’s', { slug: 'zz' }, { title: 'X', t: 5 }, 'a', 'a next', 'fp.h.next', { done: 3, total: 10 }],
  ])('%s', (_, watching, lesson, slug, title, key, args) => {
    const r = resumeCard(courses, term, watching, lesson)!;
    expect([r.course.slug, r.title, r.line.key]).toEqual([slug, title, key]);
    expect(r.line.args).toMatchObject(args);
  });

  it('counts lessons done from the progress when the course gives no count, and falls back to courses without a term', () => {
    const r = resumeCard([course('b', { progress: 50 })], term, null, null)!;
    expect(r.line.args).toMatchObject({ done: 5, total: 10 });
    expect(resumeCard([course('x', { progress: 100 })], term, null, null)).toBeNull();
  });
});

// The plan page is reached as a person does: the summary's calendar link, then the calendar's plan button.
async function openPlanPage() {
  // The front room loads as a part of its module; on a busy machine that takes a while.
  fireEvent.click(await screen.findByRole('button', { name: translate('fr4.calendar') }, { timeout: 8000 }));
  fireEvent.click(await screen.findByRole('button', { name: `+ ${translate('hd.planSomething')}` }, { timeout: 8000 }));
}

describe('the quick-plan toast', () => {
  it('goes by itself after 7 s', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    setBridge(makeFakeCore((cmd, args) => ((args as { path?: string }).path === '/v1/plan/add' ? { item: { id: 'p2' } } : cmd === 'caught_due' ? [] : { coming: [] })).bridge);
    studioStore.set({ signedIn: true, courses: [], desk: { coming: [] }, inbox: [], myThings: [] });
    const { container } = render(<Home />);
    await openPlanPage();
    fireEvent.change(container.querySelector('input:not([type])')!, { target: { value: 'Read' } });
    fireEvent.click(screen.getByRole('button', { name: translate('hd.add') }));
    await screen.findByText(/Added to your plan/);
    await act(() => vi.advanceTimersByTimeAsync(6900));
    expect(screen.queryByText(/Added to your plan/)).not.toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(screen.queryByText(/Added to your plan/)).toBeNull();
  });

  it('says the item was added and offers Undo, which removes it', async () => {
    const core = makeFakeCore((cmd, args) => {
      const path = (args as { path?: string }).path ?? '';
      if (cmd === 'gateway' && path === '/v1/plan/add') return { item: { id: 'p1' } };
      if (cmd === 'gateway' && path.startsWith('/v1/home')) return { coming: [] };
      return cmd === 'caught_due' ? [] : null;
    });
    setBridge(core.bridge);
    studioStore.set({ signedIn: true, courses: [], desk: { coming: [] }, inbox: [], myThings: [], myName: 'Asha Rao' });
    const { container } = render(<Home />);
    // The plan page of Home opens for tomorrow at 16:00; saving goes back to the calendar with the toast.
    await openPlanPage();
    const text = container.querySelector('textarea, input:not([type]), input[type="text"]') as HTMLInputElement;
    fireEvent.change(text, { target: { value: 'Sketch the facade' } });
    fireEvent.click(screen.getByRole('button', { name: translate('hd.add') }));
    const toast = await screen.findByText(/Added to your plan/);
    expect(core.named('gateway').find((a) => a.path === '/v1/plan/add')?.body).toMatchObject({ text: 'Sketch the facade', time: '16:00' });
    fireEvent.click(screen.getByRole('button', { name: 'Undo' }));
    expect(screen.queryByText(/Added to your plan/)).toBeNull();
    await vi.waitFor(() => expect(core.named('gateway').some((a) => a.path === '/v1/plan/remove')).toBe(true));
    expect(toast).toBeTruthy();
  });
});

describe('the first brief due', () => {
  const desk = {
    coming: [
      { id: 'c', kind: 'crit', title: 'Crit', date: '2027-02-11', time: '10:00', course: 'a', thing: 3 },
      { id: 'late', kind: 'due', title: 'Hand in: Old', date: '2027-02-01', time: '', course: 'a', thing: 1 },
      { id: 'b', kind: 'due', title: 'Hand in: Stool', date: '2027-02-14', time: '17:00', course: 'b', courseTitle: 'Form', thing: 9 },
      { id: 'a', kind: 'due', title: 'Hand in: Chair', date: '2027-02-12', time: '', course: 'a', thing: 2 },
      { id: 'x', kind: 'due', title: 'No thing', date: '2027-02-12', time: '', course: 'a' },
    ],
  };
  const names = { briefs: { '2': 'Chair study' }, courses: { a: 'Studio A' } };

  it.each([
    ['the earliest from today, its name from the inbox', '2027-02-10', { slug: 'a', thing: 2, title: 'Chair study', courseTitle: 'Studio A', due: '2027-02-12' }],
    ['a later one once the first has passed, its title from the desk', '2027-02-13', { slug: 'b', thing: 9, title: 'Stool', courseTitle: 'Form', due: '2027-02-14 17:00' }],
    ['none when every one has passed', '2027-03-01', null],
  ])('%s', (_, today, brief) => expect(firstBrief(datedThings(desk), today, names)).toEqual(brief));

  it('reads nothing from a desk that is not one', () => {
    expect(datedThings(null)).toEqual([]);
    expect(datedThings({ coming: 'x' })).toEqual([]);
  });
});

describe('Home while it reads', () => {
  it('says the summary is being read instead of drawing empty cards', () => {
    setBridge(makeFakeCore(() => null).bridge);
    studioStore.set({ signedIn: true, courses: null, desk: null, deskErr: false, inbox: null, inboxErr: false, myThings: null });
    render(<Home />);
    expect(screen.getByText(translate('home.summaryWait'))).toBeTruthy();
    expect(document.querySelector('.fr-card')).toBeNull();
  });
});

describe('the summary when it is ready', () => {
  const answers = (path: string): unknown => {
    if (path === '/v1/signup/review') return { may: { applications: true, joining: false, schools: false, addSchool: false }, applications: [{ id: 'a1', state: 'waiting' }], groups: [], joining: [], schools: [] };
    if (path === '/v1/pins') return { teaching: [], walks: [{ slug: 'arch-1', title: 'Studio One' }], walls: [] };
    if (path === '/v1/looks') return { forMe: [] };
    if (path.startsWith('/v1/courses/arch-1/walk')) return { pins: [] };
    if (path.startsWith('/v1/home')) return { coming: [] };
    return null;
  };

  it('shows waiting applications to a reviewer, and opens the walk asked of the person over Home with the way back', async () => {
    setBridge(makeFakeCore((cmd, args) => (cmd === 'gateway' ? answers((args as { path: string }).path) : cmd === 'caught_due' ? [] : null)).bridge);
    studioStore.set({ signedIn: true, staff: true, viewAs: null, courses: [], desk: { coming: [] }, deskErr: false, inbox: { items: [] }, inboxErr: false, myThings: [] });
    render(<Home />);
    // The front room and the walk load as parts of their modules; on a busy machine that takes a while.
    const slow = { timeout: 8000 };
    expect(await screen.findByText(translate('onav.st.line'), {}, slow)).toBeTruthy();
    fireEvent.click(await screen.findByText(/Studio walk · Studio One/, {}, slow));
    const back = await screen.findByRole('button', { name: `‹ ${translate('side.home')}` }, slow);
    expect(document.querySelector('.home-layer [data-walk="arch-1"]')).not.toBeNull();
    fireEvent.click(back);
    expect(document.querySelector('.home-layer')).toBeNull();
    expect(screen.getByText(translate('onav.st.line'))).toBeTruthy();
  });
});
