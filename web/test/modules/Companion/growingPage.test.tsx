import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { setBridge } from '../../../src/platform';
import { GrowingPage } from '../../../src/modules/Companion';
import { listedExemplars, mayAskReview, noteChanged, readGrowing, whyReady, feedbackReady } from '../../../src/modules/Companion/growingRecord';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(cleanup);

const review = (state: string, you = 'teacher', slug = 'form') => ({ id: `r-${state}`, you, teacher: 'Meena', mentor: { name: 'Ravi' }, course: { slug, title: 'Form' }, state, ask: { focus: 'the crit plan', context: '' } });

describe('growing as a teacher: the rules', () => {
  it.each([
    ['unchanged but for trailing blanks', 'My note  ', 'My note', false],
    ['changed', 'My note, again', 'My note', true],
    ['new', 'First', undefined, true],
    ['still empty', '   ', undefined, false],
  ])('a note %s is sent: %s', (_, typed, stored, sent) => expect(noteChanged(typed, stored)).toBe(sent));

  it('a why of 19 characters is not enough, 20 is; feedback needs 20 characters across its three parts', () => {
    expect([whyReady(' '.repeat(5) + 'x'.repeat(19)), whyReady('x'.repeat(20))]).toEqual([false, true]);
    expect([feedbackReady({ works: 'ten chars!', questions: '', try: 'nine char' }), feedbackReady({ works: 'ten chars!', questions: '', try: 'ten chars!' })]).toEqual([false, true]);
  });

  it.each([
    ['closed', true],
    ['withdrawn', true],
    ['declined', true],
    ['asked', false],
    ['accepted', false],
    ['given', false],
  ])('with a %s review of this course, asking again is allowed: %s', (state, may) => {
    const r = readGrowing({ reviews: [review(state)] });
    expect(mayAskReview(r.reviews, 'form')).toBe(may);
    expect(mayAskReview(r.reviews, 'other')).toBe(true);
  });

  it("lists colleagues' designs but not one's own for this course, and the illustration last", () => {
    const r = readGrowing({ exemplars: [{ slug: 'form', mine: true, title: 'Mine' }, { slug: 'light', title: 'Light', by: 'Ravi' }, { slug: 'other', mine: true, title: 'My other' }] });
    expect(listedExemplars(r, 'form', 'en').map((e) => e.slug)).toEqual(['light', 'other', '-illustration']);
    const ill = listedExemplars(r, 'form', 'en').at(-1)!;
    expect(ill.design.evidence.map((e) => [e.id, e.weight, e.outcomes])).toEqual([
      ['A1', 50, ['CO1', 'CO2']],
      ['A2', 30, ['CO3']],
      ['A3', 20, ['CO3']],
    ]);
  });
});

describe('the growing page', () => {
  it('keeps a changed note on leaving its box, and asks for a review only when none is open', async () => {
    const posts: [string, unknown][] = [];
    const core = makeFakeCore((cmd, args) => {
      if (cmd === 'qovi_items') return [];
      if (cmd !== 'gateway') return null;
      if (args.method === 'POST') return posts.push([String(args.path), args.body]), {};
      if (args.path === '/v1/growing')
        return { notes: { form: { week: { text: 'Quiet week', on: '2026-12-10' } } }, mentors: [{ user: 'ravi', name: 'Ravi Kumar' }], reviews: [review('closed')], offer: false };
      return null;
    });
    setBridge(core.bridge);
    render(<GrowingPage slug="form" />);
    const week = (await screen.findByText('What happened in the studio this week that you want to remember?')).parentElement!.querySelector('textarea')!;
    expect(week.value).toBe('Quiet week');
    fireEvent.change(week, { target: { value: 'Quiet week ' } });
    fireEvent.blur(week);
    expect(posts).toEqual([]);
    fireEvent.change(week, { target: { value: 'A loud week' } });
    fireEvent.blur(week);
    await waitFor(() => expect(posts).toEqual([['/v1/growing/notes', { course: 'form', prompt: 'week', text: 'A loud week' }]]));
    // A closed review: a new one may be asked, with a focus of ten characters at least.
    fireEvent.change(screen.getByRole('combobox', { name: 'Mentor' }), { target: { value: 'ravi' } });
    fireEvent.change(screen.getByRole('textbox', { name: /What should they look at/ }), { target: { value: 'too short' } });
    expect((screen.getByRole('button', { name: 'Ask for a review' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByRole('textbox', { name: /What should they look at/ }), { target: { value: 'the crit plan for week 3' } });
    fireEvent.click(screen.getByRole('button', { name: 'Ask for a review' }));
    await waitFor(() => expect(posts.at(-1)).toEqual(['/v1/courses/form/mentor-request', { mentor: 'ravi', focus: 'the crit plan for week 3', context: '' }]));
  });
});

describe('the why lines of the growing page', () => {
  afterEach(() => localStorage.clear());

  it('show the cycle, community and peer principles while why mode is on, and go when it is switched off', async () => {
    setBridge(makeFakeCore((cmd) => (cmd === 'gateway' ? {} : cmd === 'qovi_items' ? [] : null)).bridge);
    localStorage.setItem('kelm-why-mode', '1');
    render(<GrowingPage slug="form" />);
    await waitFor(() => expect(document.querySelectorAll('[data-why]')).toHaveLength(3), { timeout: 10_000 });
    expect([...document.querySelectorAll('[data-why]')].map((e) => (e as HTMLElement).dataset.why)).toEqual(['cycle', 'community', 'peer']);
    expect(document.querySelector('[data-why=peer]')?.textContent).toContain('Peer review');
    const { setWhyMode } = await import('../../../src/modules/CoursePrep');
    setWhyMode(false);
    await waitFor(() => expect(document.querySelectorAll('[data-why]')).toHaveLength(0));
  }, 20_000);
});
