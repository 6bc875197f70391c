import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { studioStore } from '../../../src/frame/kit3';
import { Home, resumeCard, splitByTerm, type HomeCourse } from '../../../src/modules/Home';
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
  fireEvent.click(await screen.findByRole('button', { name: translate('fr4.calendar') }));
  fireEvent.click(await screen.findByRole('button', { name: `+ ${translate('hd.planSomething')}` }));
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
