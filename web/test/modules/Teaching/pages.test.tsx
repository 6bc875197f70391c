import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { FrontRoomCards, type FrontRoomProps } from '../../../src/modules/Teaching';
import { pulse } from '../../../src/frame/pulse';
import { TermSetPage } from '../../../src/modules/Teaching/TermSet';
import { forgetTerms } from '../../../src/modules/Teaching/terms';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(() => {
  cleanup();
  pulse.reset();
  forgetTerms();
  vi.useRealTimers();
});

const noop = () => {};
const handlers = { onAlbum: noop, onResume: noop, onWire: noop, onCalendar: noop, onInbox: noop, onConsents: noop, onApplications: noop };
const now = new Date(2027, 1, 10, 9, 0);
const today = (kind: string, time: string, title: string) => ({ kind, title, date: '2027-02-10', time, course: 'c' });

describe('the front room cards', () => {
  it.each<[string, Partial<FrontRoomProps>, string[], string[]]>([
    ['three dated things today: only the first two', { desk: { coming: [today('due', '10:00', 'Hand in: Chair'), today('crit', '11:00', 'Crit'), today('pinup', '12:00', 'Wall')] }, inbox: [] }, ['Chair', 'Crit · crit', 'Nothing waiting for you.'], ['Wall']],
    ['only a to-do waits', { desk: { coming: [] }, inbox: [{ todo: true, author: 'Asha' }] }, ['Things to do', 'Nothing dated soon.'], ['A message']],
    ['the inbox failed', { desk: { coming: [] }, inbox: null, inboxFailed: true }, ["Couldn't load this just now."], []],
    ['consents and applications wait', { desk: { coming: [] }, inbox: [], consents: 2, applications: 3 }, ['Waiting for your answer', 'Applications'], []],
  ])('%s', (_, props, shown, hidden) => {
    render(<FrontRoomCards now={now} desk={null} inbox={null} {...handlers} {...props} />);
    const text = document.querySelector('[data-front-room]')!.textContent!;
    for (const s of shown) expect(text).toContain(s);
    for (const s of hidden) expect(text).not.toContain(s);
    expect(text).toContain('Nothing here measures how long you work.');
  });

  it('shows a reply card from the newest unseen reply and opens the wire at it', () => {
    const onWire = vi.fn();
    const inbox = [
      { ts: 1, verb: 'replied', author: 'Old', subject: 'Older', course: 'c', thing: 1 },
      { ts: 5, verb: 'commented', author: 'Ravi', subject: 'On your chair', course: 'c', thing: 7, courseTitle: 'Form' },
      { ts: 9, verb: 'replied', own: true, subject: 'Mine', course: 'c', thing: 2 },
    ];
    render(<FrontRoomCards now={now} desk={{ coming: [] }} inbox={inbox} {...handlers} onWire={onWire} />);
    expect(document.querySelector('[data-card-key=reply]')?.textContent).toBe('From Ravi');
    fireEvent.click(screen.getByText('On your chair'));
    expect(onWire).toHaveBeenCalledWith('c', 7);
  });
});

describe('the term-setting page', () => {
  const courses = [{ slug: 'type', title: 'Type', teaching: true, term: null, termFrom: 'set', programme: { key: 'bdes' }, progFrom: 'catalogue' }];

  it.each([
    [null, 'Saved. The course list is up to date.'],
    ['[no-route] not here (404)', "This server can't keep a semester for a course yet."],
    ['Error: the term is closed (409)', 'the term is closed'],
  ])('saves both keys and says what came of it (refusal %s)', async (refusal, said) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2027, 1, 9, 11, 0));
    const fake = makeFakeCore((cmd, args) => {
      if (cmd !== 'gateway') return null;
      if (args.path === '/v1/courses') return { courses };
      if (String(args.path).endsWith('/term')) {
        if (refusal) throw new Error(refusal);
        return { ok: true };
      }
      return null;
    });
    setBridge(fake.bridge);
    render(<TermSetPage slug="type" />);
    await waitFor(() => expect(document.querySelector('[data-hint=term]')?.textContent).toBe('Now: No semester (set by a teacher)'));
    expect(document.querySelector('[data-hint=programme]')?.textContent).toBe('Now: B.Des (from the catalogue)');
    fireEvent.change(document.querySelector('[data-field=term]')!, { target: { value: 'autumn-2027' } });
    fireEvent.click(screen.getByText('Save'));
    await waitFor(() => expect(screen.getByText(said)).toBeTruthy());
    const posted = fake.named('gateway').find((a) => String(a.path).endsWith('/term'));
    expect(posted?.body).toEqual({ term: 'autumn-2027', programme: null });
  });
});

describe('the lessons tab', () => {
  it('groups lessons by section, numbers them through, and marks the lesson an address names', async () => {
    const { StepPage } = await import('../../../src/modules/Teaching/CoursePage');
    const { forgetCourseData } = await import('../../../src/modules/Teaching/data');
    forgetCourseData();
    const lessons = [
      { slug: 'planes', title: 'Planes', section: 'Form', url: 'https://site/lesson/planes/', text: { passages: 2, ai: true } },
      { slug: 'volume', title: 'Volume', section: 'Form', draft: true },
      { slug: 'intro', title: 'Intro', text: { passages: 1, checked: true } },
    ];
    const fake = makeFakeCore((cmd, args) => {
      if (cmd !== 'gateway') return null;
      if (args.path === '/v1/courses') return { courses: [{ slug: 'form', title: 'Form', teaching: true, term: null }] };
      if (args.path === '/v1/courses/form/prepare') return { lessons };
      return null;
    });
    setBridge(fake.bridge);
    render(<StepPage slug="form" step="lessons" lesson="https://site/lesson/volume/" />);
    await waitFor(() => expect(document.querySelectorAll('[data-lesson]')).toHaveLength(3));
    const rows = [...document.querySelectorAll('[data-lesson]')].map((r) => r.textContent);
    expect(rows).toEqual([
      '1. PlanesPublished · Text read by the AI, not checked yet',
      '2. VolumeDraft · No lecture text',
      '3. IntroPublished · Text checked',
    ]);
    expect(screen.getByText('Without a section')).toBeTruthy();
    expect(document.querySelector('[data-marked]')?.getAttribute('data-lesson')).toBe('volume');
    const opened: unknown[] = [];
    window.addEventListener('kelm-open-lessons-at', (e) => opened.push((e as CustomEvent).detail), { once: true });
    fireEvent.click(screen.getByText('1. Planes'));
    expect(opened).toEqual(['https://site/lesson/planes/#kelm-teach']);
  });
});
