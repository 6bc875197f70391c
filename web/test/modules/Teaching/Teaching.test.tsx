import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { classView, TeachClasses, TeachCourses, TeachToday } from '../../../src/modules/Teaching';
import { navStore } from '../../../src/frame/kit3';
import { pulse } from '../../../src/frame/pulse';
import { forgetTerms } from '../../../src/modules/Teaching/terms';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(() => {
  cleanup();
  pulse.reset();
  forgetTerms();
  vi.useRealTimers();
});

const course = (slug: string, title: string, students: number, term = 'spring-2027') => ({
  slug,
  title,
  teaching: true,
  students,
  people: Array.from({ length: students }, (_, i) => ({ name: `Student ${i + 1}` })),
  term: { key: term },
});

function core(answers: { courses: unknown[]; term?: unknown; coming?: unknown[]; live?: Record<string, unknown> }) {
  const fake = makeFakeCore((cmd, args) => {
    if (cmd !== 'gateway') return cmd === 'caught_due' ? [] : null;
    const path = String(args.path);
    if (path === '/v1/courses') return { known: true, courses: answers.courses };
    if (path.startsWith('/v1/home')) return { coming: answers.coming ?? [], ...(answers.term ? { term: answers.term } : {}) };
    if (path.startsWith('/v1/pulse')) {
      const q = new URLSearchParams(path.split('?')[1]);
      const slugs = (q.get('courses') ?? '').split(',').filter(Boolean);
      return { courses: Object.fromEntries(slugs.map((s) => [s, { charrette: null, activity: answers.live?.[s] ?? null, presence: [], failed: [] }])) };
    }
    return null;
  });
  setBridge(fake.bridge);
  return fake;
}

const crit = { id: 'c1', kind: 'crit', part: 'teach', title: 'Chair crit', date: '2027-02-08', time: '10:00', course: 'form', courseTitle: 'Form' };

describe('the teaching places', () => {
  it('moves Today across the week boundary', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    core({ courses: [course('form', 'Form', 24)], term: { name: 'Spring 2027', week: 5, of: 15 }, coming: [crit] });
    vi.setSystemTime(new Date(2027, 1, 7, 18, 0));
    const sunday = render(<TeachToday />);
    await waitFor(() => expect(document.querySelector('[data-week-line]')?.textContent).toContain('Week 5 of 15'));
    expect(screen.getByText('Nothing else today.')).toBeTruthy();
    sunday.unmount();
    vi.setSystemTime(new Date(2027, 1, 8, 9, 30));
    render(<TeachToday />);
    await waitFor(() => expect(document.querySelector('[data-week-line]')?.textContent).toContain('Week 6 of 15'));
    expect(document.querySelector('[data-course-week]')?.textContent).toBe('week 6 of 15');
    expect(document.querySelector('.tch-top')?.textContent).toContain('Chair crit');
  });

  it('opens the live tab of a later crit\'s class from its Start button', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const later = { ...crit, id: 'c2', title: 'Stool crit', time: '14:00', course: 'type', courseTitle: 'Type' };
    core({ courses: [course('form', 'Form', 24), course('type', 'Type', 12)], coming: [crit, later] });
    vi.setSystemTime(new Date(2027, 1, 8, 9, 30));
    navStore.set({ view: { kind: 'home' } });
    render(<TeachToday />);
    const row = await waitFor(() => {
      const li = document.querySelector('[data-later="crit"]');
      expect(li?.textContent).toContain('Stool crit');
      return li as HTMLElement;
    });
    fireEvent.click(row.querySelector('button')!);
    expect(navStore.get().view).toEqual(classView('type', 'live'));
  });

  it('says the break and no course when nothing is taught', async () => {
    core({ courses: [], term: { name: 'Spring 2027' } });
    render(<TeachToday />);
    await waitFor(() => expect(screen.getByText('Mid-semester break')).toBeTruthy());
    await waitFor(() => expect(screen.getByText("You don't teach a course yet.")).toBeTruthy());
  });

  it('brings a live activity to the class card when the pulse says so', async () => {
    const answers = { courses: [course('form', 'Form', 7)], live: {} as Record<string, unknown> };
    core(answers);
    render(<TeachClasses />);
    await waitFor(() => expect(document.querySelector('[data-class=form]')?.textContent).toContain('7 students'));
    answers.live.form = { open: true };
    await act(async () => {
      await pulse.now();
    });
    await waitFor(() => expect(document.querySelector('[data-class=form]')?.textContent).toContain('Live now'));
  });

  it('lists thirty courses by semester', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2027, 1, 9, 11, 0));
    core({ courses: Array.from({ length: 30 }, (_, i) => course(`c${i}`, `Course ${i + 1}`, 30, i < 24 ? 'spring-2027' : 'autumn-2026')) });
    render(<TeachCourses />);
    await waitFor(() => expect(document.querySelectorAll('[data-tile]').length).toBe(24));
    expect(document.querySelector('[data-view-line]')?.textContent).toBe('Spring 2027 · 24 courses');
  });
});

describe('signing out', () => {
  it('empties the pulse caches', async () => {
    const { studioStore } = await import('../../../src/frame/kit3');
    core({ courses: [], live: { form: { open: true } } });
    studioStore.set({ signedIn: true });
    const off = pulse.watch('form', 'live');
    await pulse.now();
    off();
    expect(pulse.livePulse('form')).not.toBeNull();
    studioStore.set({ signedIn: false });
    expect(pulse.livePulse('form')).toBeNull();
  });
});
